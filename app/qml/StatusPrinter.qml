import QtQuick
import QtQuick.Controls
import Qt.labs.platform as Platform
import "Controls" as AppControls

AppControls.OrvanePage {
    id: page
    objectName: "StatusPrinter.qml"
    title: qsTr("Status imprimantă") + " " + (statusPrinter ? statusPrinter.name : "")

    readonly property bool remoteMode: typeof isAndroid !== "undefined" && isAndroid
    readonly property var statusPrinter: printers.currentPrinter
    readonly property string printerName: statusPrinter ? statusPrinter.name : ""
    readonly property int printerType: statusPrinter ? statusPrinter.fiscalPrinterType : 0
    readonly property bool pageActive: StackView.status === StackView.Active

    property alias monetarDialog: monetarPopup
    property alias textEditorDialog: textEditor
    property alias intervalDialog: intervalPopup
    property alias logoDialog: logoPopup
    property alias zConfirmation: zDialog
    property alias cancelConfirmation: cancelDialog
    property alias closeConfirmation: closeDialog
    property alias cashConfirmation: cashCompletionDialog
    property alias acknowledgeConfirmation: acknowledgeDialog

    property bool isAdd: true
    property string lastStatusTime: "—"
    property string lastOperationTime: "—"
    property bool foregroundOperationObserved: false
    property bool recoveryActionSubmitted: false
    property string pendingErrorAcknowledgement: ""

    property string remoteRequestKind: ""
    property bool remoteStatusPending: false
    property bool remoteSnapshotReady: false
    property string queuedRemoteEndpoint: ""
    property var queuedRemoteData: null
    property string queuedRemoteKind: ""
    property var remoteErrors: []
    property var remoteWarnings: []
    property var remoteInfo: []

    readonly property string recoveryMessage: qsTr("Comanda de recuperare a fost solicitată. Verificați rezultatul și documentul tipărit înainte de o nouă operație; acțiunile de recuperare rămân dezactivate în această pagină.")
    readonly property string lastFileError: statusPrinter && !remoteMode ? statusPrinter.lastFileError : ""
    readonly property var activeErrors: {
        if (remoteMode)
            return remoteErrors
        const list = statusPrinter ? statusPrinter.errors.slice() : []
        if (lastFileError !== "")
            list.push(lastFileError)
        return list
    }
    readonly property var activeWarnings: remoteMode ? remoteWarnings : (statusPrinter ? statusPrinter.warnings : [])
    readonly property var activeInfo: {
        const list = remoteMode ? remoteInfo.slice() : (statusPrinter ? statusPrinter.infos.slice() : [])
        if (recoveryActionSubmitted)
            list.push(recoveryMessage)
        return list
    }

    // Whether a message begins with one of the device library's status texts, as the screen shows it (in the
    // language in use) or as the Android service answers it (in Romanian). Datecs ends it with a point, Tremol not.
    function anyStartsWith(statusText) {
        const prefixes = [statusText, qsTranslate("FPCommunicationStatus", statusText)].map(function(p) {
            return p.toLowerCase().replace(/\.$/, "")
        })
        const lists = [activeWarnings, activeErrors]
        for (const list of lists)
            for (let i = 0; list && i < list.length; ++i)
                for (const prefix of prefixes)
                    if (String(list[i]).toLowerCase().startsWith(prefix))
                        return true
        return false
    }

    // Whether a text holds a message of the printer core in the language in use: each fixed piece between the
    // placeholders must be there. A message left in the source language is caught by the fixed phrases below.
    function holdsMessage(text, context, source) {
        const pieces = qsTranslate(context, source).toLowerCase().split(/%\d/).filter(function(p) { return p.trim() !== "" })
        return pieces.length > 0 && pieces.every(function(p) { return text.indexOf(p) >= 0 })
    }

    readonly property bool fiscalReceiptOpen: anyStartsWith(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Bon fiscal deschis."))
    readonly property bool nonFiscalReceiptOpen: anyStartsWith(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Bon nefiscal deschis."))
    readonly property bool receiptOpen: fiscalReceiptOpen || nonFiscalReceiptOpen
    readonly property bool partnerReceiptUnconfirmed: {
        if (remoteMode || printerType !== 2 || receiptOpen)
            return false
        const text = lastFileError.toLowerCase()
        return holdsMessage(text, "Printer", QT_TRANSLATE_NOOP("Printer", " Bonul poate fi încă deschis sau plata poate fi neconfirmată. Verificați aparatul și documentul tipărit înainte de altă imprimare; nu retrimiteți bonul integral."))
                || holdsMessage(text, "Printer", QT_TRANSLATE_NOOP("Printer", "Imprimarea la %1 a fost intrerupta din cauza hartiei. Rezultatul bonului nu poate fi confirmat automat; fisierul %2 a fost mutat in Bonuri Eronate, fara retransmitere."))
                || holdsMessage(text, "Printer", QT_TRANSLATE_NOOP("Printer", "Rezultatul bonului este incert dupa pierderea conexiunii. Fisierul nu a fost retrimis automat si a fost mutat in Bonuri Eronate pentru verificare manuala."))
                || holdsMessage(text, "Printer", QT_TRANSLATE_NOOP("Printer", "Fisierul %1 era in curs de tiparire cand programul s-a oprit. Rezultatul bonului este incert; fisierul nu va fi retrimis automat."))
                // no-tr: matched, not shown
                || text.indexOf("bonul poate fi încă deschis") >= 0
                || text.indexOf("rezultatul bonului nu poate fi confirmat automat") >= 0 // no-tr: matched, not shown
                || text.indexOf("rezultatul bonului este incert") >= 0 // no-tr: matched, not shown
    }
    readonly property bool partnerFiscalRecoveryAvailable: !remoteMode && printerType === 2 && !nonFiscalReceiptOpen
                                                           && (fiscalReceiptOpen || partnerReceiptUnconfirmed)
    readonly property bool compactLayout: width < 700
    readonly property bool supportsDepartments: printerType === 1 || printerType === 2
    readonly property bool supportsEcr: printerType === 1
    readonly property bool supportsDatecsExtras: printerType === 1 && !remoteMode

    readonly property bool operationWaiting: remoteMode && (queuedRemoteKind !== ""
                                                             || (remoteRequestKind !== "" && remoteRequestKind !== "status"
                                                                 && remoteRequestKind !== "state"))
    readonly property bool actionsEnabled: remoteMode ? (remoteSnapshotReady && !operationWaiting)
                                                      : !(statusPrinter && statusPrinter.printerBusy)

    printerWorking: remoteMode ? operationWaiting : (statusPrinter ? statusPrinter.printerBusy : false)
    workingText: statusPrinter && statusPrinter.paperRecoveryPending
                 ? qsTr("Hârtia lipsește. Schimbați rola; se verifică reluarea…") : qsTr("Comunicare cu imprimanta…")

    function nowText() {
        return Qt.formatTime(new Date(), "HH:mm:ss")
    }

    function cancelTooltip() {
        if (nonFiscalReceiptOpen)
            return qsTr("Închide bonul nefiscal deschis pe această imprimantă")
        if (partnerReceiptUnconfirmed)
            return qsTr("Starea bonului nu este confirmată. Trimite anularea numai după verificarea aparatului și a documentului tipărit")
        if (receiptOpen)
            return qsTr("Anulează bonul fiscal deschis pe această imprimantă")
        return qsTr("Nu există un bon deschis care poate fi anulat")
    }

    function report(type) {
        if (!statusPrinter)
            return
        if (remoteMode) {
            const kinds = { 1: "X", 2: "Z", 3: "DEP", 4: "ECR", 5: "ITEMS" }
            sendRemote("/print", { type: kinds[type] }, "operation")
            return
        }
        printers.printReport(type, printerName)
    }

    function openMonetar(add) {
        if (!statusPrinter)
            return
        isAdd = add
        monetarPopup.errorText = ""
        monetarPopup.open()
    }

    function submitMonetar(value, desc) {
        if (!statusPrinter)
            return
        if (typeof validation !== "undefined")
            validation.reset()
        monetarPopup.errorText = ""
        // A Romanian keyboard types the decimal comma; the printer list reads the amount with a point.
        value = value.replace(",", ".")
        if (remoteMode) {
            sendRemote("/print", { type: isAdd ? "ADD" : "SUBSTRACT", value: value, description: desc }, "monetar")
            return
        }
        printers.monetar(isAdd, value, desc, printerName)
    }

    function confirmCancel() {
        if (remoteMode) {
            sendRemote("/print", { type: "VD" }, "operation")
            return
        }
        if (!statusPrinter || !(receiptOpen || partnerReceiptUnconfirmed) || recoveryActionSubmitted)
            return
        recoveryActionSubmitted = true
        validation.reset()
        printers.cancelRecepit()
    }

    function confirmCashCompletion() {
        if (!statusPrinter || !partnerFiscalRecoveryAvailable || recoveryActionSubmitted)
            return
        recoveryActionSubmitted = true
        validation.reset()
        printers.closeFiscalReceiptWithCash()
    }

    function confirmCloseNonFiscal() {
        if (!statusPrinter)
            return
        if (remoteMode) {
            sendRemote("/print", { type: "CN" }, "operation")
            return
        }
        validation.reset()
        printers.closeNonFiscalReceipt()
    }

    function testConnection() {
        if (!statusPrinter)
            return
        if (remoteMode) {
            sendRemote("/status", null, "status")
            return
        }
        validation.reset()
        printers.testConnection(printerName)
    }

    function startLogoImport() {
        if (!statusPrinter)
            return
        if (statusPrinter.hasErrors) {
            statusPrinter.addError(qsTr("Rezolvă erorile înainte de a încărca logo"))
            return
        }
        logoFileDialog.open()
    }

    // Platform dialogs give file URLs; the printer list wants a path of the file system.
    function localPath(url) {
        const text = String(url)
        return text.startsWith("file://") ? decodeURIComponent(text.substring(7)) : text
    }

    function applyLogoRoll(wide) {
        logoPopup.wideRoll = wide
        if (wide) {
            printers.setLogoMaxHeight(356)
            printers.setLogoMaxWidth(576)
        } else {
            printers.setLogoMaxHeight(384)
            printers.setLogoMaxWidth(384)
        }
    }

    // Only the popup's own controls: the roll bounds reach the printer list when the popup opens, since
    // applying them reprocesses the chosen image and without one the printer would report an image error.
    function resetLogoControls() {
        logoPopup.wideRoll = false
        sizeSlider.value = 1
        sizeSlider.lastSent = 1
        limitSlider.value = 128
        limitSlider.lastSent = 128
        paddingSlider.value = 0
        paddingSlider.lastSent = 0
        greySwitch.checked = false
        fillSwitch.checked = false
    }

    function outcomeOperationFinished() {
        lastOperationTime = nowText()
    }

    // Remote mode: the printers live in the Android service and are read through the local HTTP API.
    function sendRemote(endpoint, data, kind) {
        if (!statusPrinter || typeof apiDocumentationController === "undefined")
            return
        if (apiDocumentationController.busy) {
            if (kind !== "status" && kind !== "state") {
                queuedRemoteEndpoint = endpoint
                queuedRemoteData = data
                queuedRemoteKind = kind
            }
            return
        }
        const body = { printerName: printerName }
        if (data !== null && data !== undefined)
            body.data = data
        remoteRequestKind = kind
        remoteStatusPending = kind === "status" || kind === "state"
        apiDocumentationController.send(endpoint, JSON.stringify(body), globalSettings.httpPort)
    }

    function sameList(a, b) {
        if (a.length !== b.length)
            return false
        for (let i = 0; i < a.length; ++i)
            if (String(a[i]) !== String(b[i]))
                return false
        return true
    }

    function handleRemoteAnswer() {
        const kind = remoteRequestKind
        remoteRequestKind = ""
        remoteStatusPending = false
        let errors = []
        let warnings = []
        let info = []
        let pending = false
        try {
            const answer = JSON.parse(apiDocumentationController.responseText)
            errors = answer.errors || []
            warnings = answer.warnings || []
            info = answer.info || []
            pending = answer.code === "pending"
        } catch (e) {
            errors = [qsTr("Răspunsul serviciului Android nu este valid.")]
        }
        if (apiDocumentationController.errorText && apiDocumentationController.errorText !== "")
            errors.push(apiDocumentationController.errorText)
        const httpStatus = apiDocumentationController.statusCode !== undefined ? apiDocumentationController.statusCode : 0
        if (httpStatus >= 400 && errors.length === 0)
            errors.push(qsTr("Serviciul Android a răspuns cu HTTP %1.").arg(httpStatus))
        pending = pending && errors.length === 0 && warnings.length === 0
        if (!sameList(remoteErrors, errors)) remoteErrors = errors
        if (!sameList(remoteWarnings, warnings)) remoteWarnings = warnings
        if (!sameList(remoteInfo, info)) remoteInfo = info
        if (!pending && statusPrinter)
            printers.applyRemoteStatus(statusPrinter.uuid, errors, warnings, info)
        if (kind === "status" || kind === "state") {
            remoteSnapshotReady = true
            lastStatusTime = nowText()
        } else {
            lastOperationTime = nowText()
        }
        if (kind === "monetar" && errors.length === 0) {
            monetarPopup.close()
            monetarPopup.clearText()
        }
        if (queuedRemoteKind !== "") {
            const endpoint = queuedRemoteEndpoint
            const data = queuedRemoteData
            const queuedKind = queuedRemoteKind
            queuedRemoteKind = ""
            queuedRemoteEndpoint = ""
            queuedRemoteData = null
            Qt.callLater(function() { page.sendRemote(endpoint, data, queuedKind) })
        }
    }

    Component.onCompleted: {
        resetLogoControls()
        if (remoteMode)
            sendRemote("/state", null, "state")
        else if (statusPrinter)
            printers.checkCurrentPrinterStatus()
    }

    Timer {
        interval: 5000
        repeat: true
        running: page.remoteMode && page.pageActive
        onTriggered: if (!page.operationWaiting) page.sendRemote("/state", null, "state")
    }

    Connections {
        target: page.remoteMode && typeof apiDocumentationController !== "undefined" ? apiDocumentationController : null
        ignoreUnknownSignals: true
        function onBusyChanged() {
            if (!apiDocumentationController.busy && page.remoteRequestKind !== "")
                page.handleRemoteAnswer()
        }
    }

    Connections {
        target: page.remoteMode ? null : page.statusPrinter
        ignoreUnknownSignals: true
        function onStatusRequestBusyChanged() {
            if (!page.statusPrinter.statusRequestBusy)
                page.lastStatusTime = page.nowText()
        }
        function onPrinterBusyChanged() {
            if (page.statusPrinter.printerBusy) {
                page.foregroundOperationObserved = true
            } else if (page.foregroundOperationObserved) {
                page.lastOperationTime = page.nowText()
                page.foregroundOperationObserved = false
            }
        }
        function onManualConnectionTestFinished(success) {
            if (success && page.pageActive && page.statusPrinter.lastFileError !== "") {
                page.pendingErrorAcknowledgement = page.statusPrinter.lastFileError
                acknowledgeDialog.open()
            }
        }
    }

    Connections {
        target: printers
        ignoreUnknownSignals: true
        function onMonetarCompleted(ok) {
            if (!monetarPopup.opened)
                return
            if (ok) {
                monetarPopup.close()
                monetarPopup.clearText()
                monetarPopup.errorText = ""
            } else {
                monetarPopup.errorText = validation.errors.map(function(e) {
                    return e.startsWith(": ") ? e.substring(2) : e
                }).join("\n")
            }
        }
        function onLogoProcessingDone(height) {
            logoPopup.previewRevision += 1
            logoPopup.previewHeight = height
        }
        function onLogoMaxBottomPaddingChanged() {
            paddingSlider.enabled = printers.logoMaxBottomPadding !== 0
        }
    }

    component StatusPanel: AppControls.Card {
        id: panel
        property string kind: "ready"
        property string panelTitle: ""
        property string panelSubtitle: ""
        property string iconSource: ""
        property var messages: []
        property var guidance: []
        property string emptyText: ""
        readonly property bool dark: AppControls.OrvaneTheme.isDark
        readonly property var palette: ({
            errors: dark ? ["#35202A", "#8F4D59", "#FFB4B4"] : ["#F8D7DA", "#F5C6CB", "#721C24"],
            warnings: dark ? ["#3A3020", "#8A6A2C", "#FFD08A"] : ["#FFF3CD", "#FFEEBA", "#856404"],
            ready: dark ? ["#18372A", "#347454", "#86F7B6"] : ["#E8F5EC", "#B9DFC5", "#155724"],
            info: dark ? ["#18334A", "#315F82", "#BFE6FF"] : ["#E5F0FF", "#B8D5EE", "#085A99"]
        })
        readonly property var colors: palette[kind]
        readonly property var infoColors: palette.info

        radius: 12
        backgroundColor: colors[0]
        borderColor: colors[1]
        elevationLevel: 1

        Row {
            id: panelHead
            x: 12
            y: 10
            width: parent.width - 24
            height: 36
            spacing: 10
            Rectangle {
                width: 32
                height: 32
                radius: 8
                color: Qt.rgba(panel.colors[2].r, panel.colors[2].g, panel.colors[2].b, 0.14)
                anchors.verticalCenter: parent.verticalCenter
                AppControls.ThemedIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    source: panel.iconSource
                    color: panel.colors[2]
                }
            }
            Column {
                width: parent.width - 32 - 10 - 40
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "panelTitle"
                    text: panel.panelTitle
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: panel.colors[2]
                }
                Text {
                    objectName: "panelSubtitle"
                    width: parent.width
                    elide: Text.ElideRight
                    text: panel.panelSubtitle
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 11
                    color: panel.colors[2]
                }
            }
            Rectangle {
                visible: panel.messages.length > 0
                width: 26
                height: 26
                radius: 13
                color: panel.colors[2]
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    anchors.centerIn: parent
                    text: panel.messages.length
                    font.pixelSize: 12
                    font.bold: true
                    color: panel.colors[0]
                }
            }
        }
        Rectangle {
            id: panelDivider
            anchors.top: panelHead.bottom
            anchors.topMargin: 8
            x: 12
            width: parent.width - 24
            height: 1
            color: panel.colors[1]
        }
        ListView {
            id: messageList
            anchors.top: panelDivider.bottom
            anchors.topMargin: 8
            anchors.bottom: guidanceBox.visible ? guidanceBox.top : parent.bottom
            anchors.bottomMargin: 8
            x: 12
            width: parent.width - 24
            clip: true
            spacing: 6
            boundsBehavior: Flickable.StopAtBounds
            model: panel.messages
            delegate: Rectangle {
                required property string modelData
                width: ListView.view.width
                height: Math.max(46, messageText.implicitHeight + 16)
                radius: 8
                color: Qt.rgba(panel.colors[2].r, panel.colors[2].g, panel.colors[2].b, 0.07)
                border.width: 1
                border.color: panel.colors[1]
                AppControls.ThemedIcon {
                    id: messageIcon
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    source: panel.iconSource
                    color: panel.colors[2]
                }
                Text {
                    id: messageText
                    objectName: "panelMessage"
                    anchors.left: messageIcon.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.Wrap
                    text: parent.modelData
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 13
                    color: panel.colors[2]
                }
            }
        }
        Rectangle {
            visible: panel.messages.length === 0 && panel.emptyText !== ""
            anchors.top: panelDivider.bottom
            anchors.topMargin: 8
            x: 12
            width: parent.width - 24
            height: 46
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: panel.colors[1]
            Text {
                objectName: "panelEmpty"
                anchors.centerIn: parent
                text: panel.emptyText
                font.family: AppControls.OrvaneTheme.fontFamily
                font.pixelSize: 13
                color: panel.colors[2]
            }
        }
        Rectangle {
            id: guidanceBox
            objectName: "guidanceBox"
            visible: panel.guidance.length > 0
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            x: 12
            width: parent.width - 24
            height: visible ? Math.min(guidanceText.implicitHeight + 16, panel.height / 2) : 0
            radius: 8
            clip: true
            color: panel.infoColors[0]
            border.width: 1
            border.color: panel.infoColors[1]
            Text {
                id: guidanceText
                objectName: "guidanceText"
                x: 10
                y: 8
                width: parent.width - 20
                wrapMode: Text.Wrap
                text: qsTr("Ce puteți verifica") + "\n" + panel.guidance.map(function(m) { return "• " + m }).join("\n")
                font.family: AppControls.OrvaneTheme.fontFamily
                font.pixelSize: 12
                color: panel.infoColors[2]
            }
        }
    }

    Column {
        id: content
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        readonly property int panelCount: (errorPanel.visible ? 1 : 0) + (warningPanel.visible ? 1 : 0) + (readyPanel.visible ? 1 : 0)
        readonly property real panelHeight: Math.max(120, (height - timeStrip.height - actionStrip.height - spacing * (panelCount + 1)) / Math.max(1, panelCount))

        StatusPanel {
            id: errorPanel
            objectName: "errorPanel"
            visible: page.activeErrors.length > 0
            width: parent.width
            height: content.panelHeight
            kind: "errors"
            panelTitle: qsTr("Erori imprimantă")
            panelSubtitle: qsTr("Aceste probleme trebuie rezolvate înainte de continuare.")
            iconSource: AppControls.OrvaneIcons.error
            messages: page.activeErrors
            guidance: page.activeInfo
        }
        StatusPanel {
            id: warningPanel
            objectName: "warningPanel"
            visible: page.activeWarnings.length > 0
            width: parent.width
            height: content.panelHeight
            kind: "warnings"
            panelTitle: qsTr("Avertizări imprimantă")
            panelSubtitle: page.receiptOpen ? qsTr("Bon deschis: verificați documentul înainte de o nouă operație.")
                                            : qsTr("Imprimanta poate continua, dar necesită atenție.")
            iconSource: AppControls.OrvaneIcons.warning
            messages: page.activeWarnings
            guidance: page.activeErrors.length === 0 ? page.activeInfo : []
        }
        StatusPanel {
            id: readyPanel
            objectName: "readyPanel"
            readonly property bool checking: page.remoteMode && !page.remoteSnapshotReady && page.remoteStatusPending
            visible: page.activeErrors.length === 0 && page.activeWarnings.length === 0
            width: parent.width
            height: content.panelHeight
            kind: checking ? "info" : "ready"
            panelTitle: checking ? qsTr("Se verifică imprimanta") : qsTr("Status în regulă")
            panelSubtitle: page.remoteMode ? qsTr("Starea este citită din serviciul Android Tallomer.")
                                           : qsTr("Imprimanta este disponibilă pentru operare.")
            iconSource: checking ? AppControls.OrvaneIcons.info : AppControls.OrvaneIcons.success
            emptyText: checking ? qsTr("Așteptați răspunsul imprimantei fără a bloca interfața.")
                                : qsTr("Nu sunt raportate erori sau avertizări.")
        }

        AppControls.Card {
            id: timeStrip
            objectName: "timeStrip"
            width: parent.width
            height: page.compactLayout ? 52 : 32
            radius: 8
            backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor
            Grid {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                columns: page.compactLayout ? 1 : 2
                verticalItemAlignment: Grid.AlignVCenter
                Text {
                    objectName: "lastStatusLabel"
                    width: page.compactLayout ? parent.width : parent.width / 2
                    height: page.compactLayout ? 26 : 32
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("Ultima verificare: %1").arg(page.lastStatusTime)
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 12
                    color: AppControls.OrvaneTheme.orvaneSurface.textColor
                }
                Text {
                    objectName: "lastOperationLabel"
                    width: page.compactLayout ? parent.width : parent.width / 2
                    height: page.compactLayout ? 26 : 32
                    verticalAlignment: Text.AlignVCenter
                    readonly property bool running: page.printerWorking
                    text: running ? qsTr("Operație în curs…") : qsTr("Ultima operație: %1").arg(page.lastOperationTime)
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 12
                    color: running ? AppControls.OrvaneTheme.brandOrange : AppControls.OrvaneTheme.orvaneSurface.textColor
                }
            }
        }

        Flickable {
            id: actionStrip
            objectName: "actionStrip"
            width: parent.width
            height: page.compactLayout ? 196 : 64
            enabled: page.actionsEnabled
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: page.compactLayout ? Flickable.VerticalFlick : Flickable.HorizontalFlick
            contentWidth: actionGrid.width
            contentHeight: actionGrid.height

            Grid {
                id: actionGrid
                columns: page.compactLayout ? 2 : 20
                spacing: 6
                readonly property int buttonCount: 7 + (page.supportsDepartments ? 2 : 0) + (page.supportsEcr ? 1 : 0)
                                                   + (page.supportsDatecsExtras ? 2 : 0) + (page.partnerFiscalRecoveryAvailable ? 1 : 0)
                readonly property int dividerCount: page.supportsDatecsExtras && !page.compactLayout ? 2 : 0
                // The whole strip fits the width when it can; narrower buttons than 70 scroll instead.
                readonly property int buttonWidth: page.compactLayout ? (actionStrip.width - 6) / 2
                    : Math.max(70, Math.floor((actionStrip.width - dividerCount * 7 - spacing * (buttonCount - 1)) / buttonCount))
                readonly property int buttonHeight: page.compactLayout ? 60 : 64

                AppControls.ActionCardButton {
                    objectName: "actionX"
                    width: actionGrid.buttonWidth; height: actionGrid.buttonHeight
                    buttonText: qsTr("Raport X"); icon: AppControls.OrvaneIcons.reportX
                    tooltip: qsTr("Emite raportul X fără închiderea zilei fiscale")
                    enabled: !page.receiptOpen
                    onClicked: page.report(1)
                }
                AppControls.ActionCardButton {
                    objectName: "actionZ"
                    width: actionGrid.buttonWidth; height: actionGrid.buttonHeight
                    buttonText: qsTr("Raport Z"); icon: AppControls.OrvaneIcons.reportZ
                    tooltip: qsTr("Emite raportul Z și închide ziua fiscală")
                    enabled: !page.receiptOpen
                    onClicked: if (page.statusPrinter) zDialog.open()
                }
                AppControls.ActionCardButton {
                    objectName: "actionDep"
                    visible: page.supportsDepartments
                    width: actionGrid.buttonWidth; height: actionGrid.buttonHeight
                    buttonText: qsTr("Raport Dep."); icon: AppControls.OrvaneIcons.dep
                    tooltip: qsTr("Emite raportul pe departamente")
                    enabled: !page.receiptOpen
                    onClicked: page.report(3)
                }
                AppControls.ActionCardButton {
                    objectName: "actionEcr"
                    visible: page.supportsEcr
                    width: actionGrid.buttonWidth; height: actionGrid.buttonHeight
                    buttonText: qsTr("Raport ECR"); icon: AppControls.OrvaneIcons.ecr
                    tooltip: qsTr("Emite raportul ECR")
                    enabled: !page.receiptOpen
                    onClicked: page.report(4)
                }
                AppControls.ActionCardButton {
                    objectName: "actionGroups"
                    visible: page.supportsDepartments
                    width: actionGrid.buttonWidth; height: actionGrid.buttonHeight
                    buttonText: qsTr("Grupe Art."); icon: AppControls.OrvaneIcons.ga
                    tooltip: qsTr("Emite raportul pe grupe de articole")
                    enabled: !page.receiptOpen
                    onClicked: page.report(5)
                }
                AppControls.ActionCardButton {
                    objectName: "actionInterval"
                    visible: page.supportsDatecsExtras
                    width: actionGrid.buttonWidth; height: actionGrid.buttonHeight
                    buttonText: qsTr("Fiscal Per."); icon: AppControls.OrvaneIcons.fp
                    tooltip: qsTr("Emite raportul fiscal pentru un interval")
                    enabled: !page.receiptOpen
                    onClicked: if (page.statusPrinter) intervalPopup.open()
                }
                Rectangle {
                    visible: !page.compactLayout && page.supportsDatecsExtras
                    width: 1; height: actionGrid.buttonHeight
                    color: AppControls.OrvaneTheme.orvaneSurface.borderColor
                }
                AppControls.ActionCardButton {
                    objectName: "actionCashIn"
                    width: actionGrid.buttonWidth; height: actionGrid.buttonHeight
                    buttonText: qsTr("Adaugă\nNumerar"); icon: AppControls.OrvaneIcons.monetarAdd
                    tooltip: qsTr("Înregistrează o intrare de numerar în sertar")
                    enabled: !page.receiptOpen
                    onClicked: page.openMonetar(true)
                }
                AppControls.ActionCardButton {
                    objectName: "actionCashOut"
                    width: actionGrid.buttonWidth; height: actionGrid.buttonHeight
                    buttonText: qsTr("Retragere\nNumerar"); icon: AppControls.OrvaneIcons.monetarSubstract
                    tooltip: qsTr("Înregistrează o ieșire de numerar din sertar")
                    enabled: !page.receiptOpen
                    onClicked: page.openMonetar(false)
                }
                AppControls.ActionCardButton {
                    objectName: "actionLogo"
                    visible: page.supportsDatecsExtras
                    width: actionGrid.buttonWidth; height: actionGrid.buttonHeight
                    buttonText: qsTr("Importă\nLogo"); icon: AppControls.OrvaneIcons.image
                    tooltip: qsTr("Pregătește și încarcă logo-ul în imprimantă")
                    enabled: !page.receiptOpen
                    onClicked: page.startLogoImport()
                }
                Rectangle {
                    visible: !page.compactLayout && page.supportsDatecsExtras
                    width: 1; height: actionGrid.buttonHeight
                    color: AppControls.OrvaneTheme.orvaneSurface.borderColor
                }
                AppControls.ActionCardButton {
                    objectName: "actionText"
                    width: actionGrid.buttonWidth; height: actionGrid.buttonHeight
                    buttonText: qsTr("Text pe\nbon"); icon: AppControls.OrvaneIcons.receiptText
                    enabled: !page.recoveryActionSubmitted && (page.receiptOpen || page.partnerReceiptUnconfirmed)
                    onClicked: if (page.statusPrinter) { validation.reset(); textEditor.open() }
                }
                AppControls.ActionCardButton {
                    objectName: "actionCancel"
                    width: actionGrid.buttonWidth; height: actionGrid.buttonHeight
                    buttonText: page.nonFiscalReceiptOpen ? qsTr("Închide\nBon") : qsTr("Anulează\nBon")
                    icon: AppControls.OrvaneIcons.cancel
                    tooltip: page.cancelTooltip()
                    onClicked: {
                        if (!page.statusPrinter)
                            return
                        if (page.nonFiscalReceiptOpen)
                            closeDialog.open()
                        else
                            cancelDialog.open()
                    }
                }
                AppControls.ActionCardButton {
                    objectName: "actionCashCompletion"
                    visible: page.partnerFiscalRecoveryAvailable
                    width: actionGrid.buttonWidth; height: actionGrid.buttonHeight
                    buttonText: qsTr("Finalizează\nNumerar"); icon: AppControls.OrvaneIcons.monetarAdd
                    tooltip: qsTr("Trimite plata finală în numerar pentru suma rămasă. Verificați întâi suma pe aparat; nu este doar o închidere tehnică")
                    enabled: !page.recoveryActionSubmitted
                    onClicked: if (page.statusPrinter) cashCompletionDialog.open()
                }
                AppControls.ActionCardButton {
                    objectName: "actionTest"
                    width: actionGrid.buttonWidth; height: actionGrid.buttonHeight
                    buttonText: qsTr("Test\nConexiune"); icon: AppControls.OrvaneIcons.testConnection
                    tooltip: qsTr("Verifică manual conexiunea cu imprimanta")
                    onClicked: page.testConnection()
                }
            }
        }
    }

    AppControls.OrvDialog {
        id: zDialog
        objectName: "zDialog"
        themeName: globalSettings.themeName
        messageType: typeWarning
        buttonMode: modeConfirmCancel
        title: qsTr("Confirmare raport Z")
        message: qsTr("Raportul Z va închide ziua fiscală pe imprimanta %1. Continuați?").arg(page.printerName)
        confirmText: qsTr("Emite raport Z")
        cancelText: qsTr("Renunță")
        onConfirmClicked: page.report(2)
    }

    AppControls.OrvDialog {
        id: cancelDialog
        objectName: "cancelDialog"
        themeName: globalSettings.themeName
        messageType: typeWarning
        buttonMode: modeConfirmCancel
        title: qsTr("Confirmare anulare bon")
        message: page.partnerReceiptUnconfirmed
                 ? qsTr("Starea bonului pe imprimanta %1 nu este confirmată. Anularea va fi trimisă către aparat și poate anula bonul rămas deschis.\n\nVerificați întâi aparatul și documentul tipărit. Dacă bonul a fost deja închis, nu trimiteți comanda. Continuați?").arg(page.printerName)
                 : qsTr("Bonul fiscal deschis pe imprimanta %1 va fi anulat. Continuați?").arg(page.printerName)
        confirmText: qsTr("Anulează bonul")
        cancelText: qsTr("Renunță")
        onConfirmClicked: page.confirmCancel()
    }

    AppControls.OrvDialog {
        id: cashCompletionDialog
        objectName: "cashCompletionDialog"
        themeName: globalSettings.themeName
        messageType: typeWarning
        buttonMode: modeConfirmCancel
        title: qsTr("Confirmare finalizare cu numerar")
        message: qsTr("Imprimanta %1 va primi o comandă de plată finală în numerar pentru diferența rămasă pe bon. Aceasta poate încasa suma afișată de aparat; nu este doar o închidere tehnică.\n\nVerificați suma de pe aparat și documentul tipărit. Nu trimiteți comanda dacă plata a fost deja înregistrată.").arg(page.printerName)
                 + (page.partnerReceiptUnconfirmed ? qsTr("\n\nPartener nu confirmă prin status dacă bonul este deschis.") : "")
        confirmText: qsTr("Trimite plata în numerar")
        cancelText: qsTr("Renunță")
        onConfirmClicked: page.confirmCashCompletion()
    }

    AppControls.OrvDialog {
        id: closeDialog
        objectName: "closeDialog"
        themeName: globalSettings.themeName
        messageType: typeWarning
        buttonMode: modeConfirmCancel
        title: qsTr("Confirmare închidere bon")
        message: qsTr("Bonul nefiscal deschis pe imprimanta %1 va fi închis. Verificați mai întâi ce s-a tipărit deja. Continuați?").arg(page.printerName)
        confirmText: qsTr("Închide bonul")
        cancelText: qsTr("Renunță")
        onConfirmClicked: page.confirmCloseNonFiscal()
    }

    AppControls.OrvDialog {
        id: acknowledgeDialog
        objectName: "acknowledgeDialog"
        themeName: globalSettings.themeName
        messageType: typeWarning
        buttonMode: modeConfirmCancel
        title: qsTr("Confirmare remediere")
        message: qsTr("Testul de conexiune a reușit, dar nu poate confirma dacă bonul este închis. Dacă ați verificat imprimanta și documentul tipărit și problema este rezolvată, puteți închide această alertă.\n\nFișierul de răspuns și bonul eșuat rămân în istoric. O eroare nouă va fi afișată din nou.")
        confirmText: qsTr("Marchează rezolvată")
        cancelText: qsTr("Păstrează eroarea")
        onConfirmClicked: {
            if (page.pendingErrorAcknowledgement !== "")
                printers.acknowledgeCurrentPrinterLastFileError(page.pendingErrorAcknowledgement)
            page.pendingErrorAcknowledgement = ""
        }
        onCancelClicked: page.pendingErrorAcknowledgement = ""
    }

    MonetarPopup {
        id: monetarPopup
        parent: Overlay.overlay
        title: (page.isAdd ? qsTr("Adăugare numerar") : qsTr("Retragere numerar")) + " — " + page.printerName
        buttonYesText: page.isAdd ? qsTr("Adaugă") : qsTr("Retrage")
        buttonNoText: qsTr("Renunță")
        descriptionVisible: false
        closeOnYes: false
        icon: page.isAdd ? AppControls.OrvaneIcons.monetarAdd : AppControls.OrvaneIcons.monetarSubstract
        subtitle: page.isAdd ? qsTr("Introduceți suma care intră în sertarul casei.")
                             : qsTr("Introduceți suma care iese din sertarul casei.")
        valueValidator: RegularExpressionValidator { regularExpression: /^[0-9]*([.,][0-9]{0,2})?$/ }
        onDialogResponse: function(value, desc) { page.submitMonetar(value, desc) }
    }

    ReceiptTextEditorPopup {
        id: textEditor
        parent: Overlay.overlay
    }

    Popup {
        id: intervalPopup
        objectName: "intervalPopup"
        parent: Overlay.overlay
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        width: Math.min(460, parent ? parent.width - 32 : 460)
        x: parent ? Math.round((parent.width - width) / 2) : 0
        y: parent ? Math.round((parent.height - height) / 2) : 0
        padding: 20
        property string validationText: ""
        readonly property color floatingLabelSurfaceColor: AppControls.OrvaneTheme.orvaneDialog.backgroundColor

        function resetDates() {
            startPicker.reset(new Date())
            endPicker.reset(new Date())
            startPicker.closePicker()
            endPicker.closePicker()
        }

        function execute() {
            validationText = ""
            const now = new Date()
            const start = startPicker.selectedDate
            const end = endPicker.selectedDate
            if (start > now || end > now) {
                validationText = qsTr("Datele nu pot fi mai mari decât ziua de azi.")
                return false
            }
            if (start > end) {
                validationText = qsTr("Data de început nu poate fi după data de sfârșit.")
                return false
            }
            printers.printReportInterval(intervalType.currentValue === "1" ? 1 : 0, start, end)
            close()
            return true
        }

        onAboutToShow: {
            validationText = ""
            intervalType.selectIndex(0)
            resetDates()
        }

        background: Rectangle {
            radius: 14
            color: AppControls.OrvaneTheme.orvaneDialog.backgroundColor
            border.width: 1
            border.color: AppControls.OrvaneTheme.orvaneDialog.borderColor
        }

        contentItem: Column {
            spacing: 12
            readonly property color floatingLabelSurfaceColor: AppControls.OrvaneTheme.orvaneDialog.backgroundColor
            Row {
                spacing: 10
                AppControls.ThemedIcon {
                    width: 24
                    height: 24
                    source: AppControls.OrvaneIcons.printer
                    color: AppControls.OrvaneTheme.brandOrange
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Raport pe interval")
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: AppControls.OrvaneTheme.orvaneDialog.textColor
                }
            }
            Text {
                objectName: "intervalValidation"
                visible: intervalPopup.validationText !== ""
                width: parent.width
                wrapMode: Text.Wrap
                text: intervalPopup.validationText
                font.family: AppControls.OrvaneTheme.fontFamily
                color: AppControls.OrvaneTheme.orvaneLabel.textColorError
            }
            AppControls.OrvComboBox {
                id: intervalType
                objectName: "intervalType"
                width: parent.width
                label: qsTr("Tip Raport:")
                showSearch: false
                textRole: "text"
                valueRole: "value"
                comboModel: [{ text: qsTr("Scurt"), value: "0" }, { text: qsTr("Detaliat"), value: "1" }]
            }
            AppControls.OrvaneDateTimePickerGrid {
                id: startPicker
                objectName: "intervalStart"
                width: parent.width
                label: qsTr("Dată început")
                mainWindow: page
            }
            AppControls.OrvaneDateTimePickerGrid {
                id: endPicker
                objectName: "intervalEnd"
                width: parent.width
                visible: !startPicker.opened
                label: qsTr("Dată sfârșit")
                mainWindow: page
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                AppControls.OrvButton {
                    objectName: "intervalCancel"
                    variant: "outlined"
                    text: qsTr("Renunță")
                    onClicked: {
                        intervalPopup.close()
                        intervalPopup.resetDates()
                    }
                }
                AppControls.OrvButton {
                    objectName: "intervalRun"
                    text: qsTr("Execută")
                    onClicked: intervalPopup.execute()
                }
            }
        }
    }

    Platform.FileDialog {
        id: logoFileDialog
        title: qsTr("Alegeți imaginea")
        fileMode: Platform.FileDialog.OpenFile
        nameFilters: ["Image files (*.jpg *.jpeg *.jpe *.jfif *.png *.bmp)"]
        onAccepted: {
            printers.setLogoToProcessPath(page.localPath(file))
            printers.resetLogoProcessingParameters()
            logoPopup.open()
        }
    }

    component LogoSlider: Slider {
        id: slider
        property real lastSent: value
        signal released(real newValue)
        snapMode: Slider.SnapAlways
        onPressedChanged: {
            if (pressed || value === lastSent)
                return
            lastSent = value
            released(value)
        }
        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: AppControls.OrvaneTheme.orvaneSurface.borderColor
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: AppControls.OrvaneTheme.brandBlue
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 18
            height: 18
            radius: 9
            color: AppControls.OrvaneTheme.orvaneSurface.raisedColor
            border.width: 2
            border.color: AppControls.OrvaneTheme.brandOrange
            scale: slider.pressed ? 0.88 : (slider.hovered ? 1.08 : 1)
            Behavior on scale { NumberAnimation { duration: 100 } }
        }
    }

    Popup {
        id: logoPopup
        objectName: "logoPopup"
        parent: Overlay.overlay
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        width: Math.min(760, page.width - 32)
        height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
        x: parent ? Math.round((parent.width - width) / 2) : 0
        y: parent ? Math.round((parent.height - height) / 2) : 0
        padding: 20
        property bool wideRoll: false
        property int alignment: 1
        property int previewRevision: 0
        property int previewHeight: 350
        readonly property string previewSource: opened && previewRevision > 0 && typeof ApplicationPath !== "undefined"
                                                ? "file://" + ApplicationPath + "/logoPreview.bmp?r=" + previewRevision : ""

        onAboutToShow: page.applyLogoRoll(false)
        onClosed: page.resetLogoControls()

        Overlay.modal: Rectangle {
            color: AppControls.OrvaneTheme.isDark ? "#99081726" : "#66152238"
        }
        background: Rectangle {
            radius: 14
            color: AppControls.OrvaneTheme.orvaneDialog.backgroundColor
            border.width: 1
            border.color: AppControls.OrvaneTheme.orvaneDialog.borderColor
        }

        component ChoiceButton: AppControls.OrvButton {
            property bool chosen: false
            height: 34
            variant: chosen ? "primary" : "outlined"
        }
        component RowLabel: Text {
            width: 110
            font.family: AppControls.OrvaneTheme.fontFamily
            color: AppControls.OrvaneTheme.orvaneSurface.textColor
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        }

        contentItem: Flickable {
            implicitHeight: logoColumn.implicitHeight
            contentHeight: logoColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: logoColumn
                width: parent.width
                spacing: 10
                Text {
                    text: qsTr("Importă logo")
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: AppControls.OrvaneTheme.orvaneDialog.textColor
                }
                Text {
                    text: qsTr("Ajustați imaginea înainte de încărcarea în imprimanta fiscală.")
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 11
                    color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                }
                Row {
                    spacing: 8
                    RowLabel { text: qsTr("Tip Rolă:") }
                    ChoiceButton { objectName: "roll57"; text: "57mm"; chosen: !logoPopup.wideRoll; onClicked: page.applyLogoRoll(false) } // no-tr: paper widths
                    ChoiceButton { objectName: "roll79"; text: "79mm"; chosen: logoPopup.wideRoll; onClicked: page.applyLogoRoll(true) } // no-tr: paper widths
                }
                Row {
                    spacing: 8
                    RowLabel { text: qsTr("Aliniere:") }
                    Repeater {
                        model: [qsTr("S"), qsTr("C"), qsTr("D")]
                        ChoiceButton {
                            required property int index
                            required property string modelData
                            text: modelData
                            chosen: logoPopup.alignment === index
                            onClicked: {
                                logoPopup.alignment = index
                                printers.setLogoAlignment(index)
                            }
                        }
                    }
                }
                Row {
                    spacing: 8
                    width: parent.width
                    RowLabel { text: qsTr("Mărime:") }
                    Text { width: 44; anchors.verticalCenter: parent.verticalCenter; text: sizeSlider.value.toFixed(2); color: AppControls.OrvaneTheme.orvaneSurface.textColor }
                    LogoSlider {
                        id: sizeSlider
                        objectName: "sizeSlider"
                        width: parent.width - 170
                        from: 0.1; to: 1.0; stepSize: 0.01; value: 1
                        onReleased: function(v) { printers.setLogoScale(v) }
                    }
                }
                Row {
                    spacing: 8
                    RowLabel { text: qsTr("Scară de gri:") }
                    AppControls.AppSwitch {
                        id: greySwitch
                        objectName: "greySwitch"
                        width: 60
                        onCheckedChanged: printers.setLogoGreyscaleBeforeMono(checked)
                    }
                }
                Row {
                    visible: greySwitch.checked
                    spacing: 8
                    width: parent.width
                    leftPadding: 20
                    RowLabel { text: qsTr("Limită:"); width: 90 }
                    Text { width: 44; anchors.verticalCenter: parent.verticalCenter; text: Math.round(limitSlider.value); color: AppControls.OrvaneTheme.orvaneSurface.textColor }
                    LogoSlider {
                        id: limitSlider
                        objectName: "limitSlider"
                        width: parent.width - 170
                        from: 0; to: 255; stepSize: 1; value: 128
                        onReleased: function(v) { printers.setLogoGreyscaleThreshold(Math.round(v)) }
                    }
                }
                Row {
                    spacing: 8
                    RowLabel { text: qsTr("Umple:") }
                    AppControls.AppSwitch {
                        id: fillSwitch
                        objectName: "fillSwitch"
                        width: 60
                        onCheckedChanged: printers.setLogoRemoveBordersAndFill(checked)
                    }
                }
                Row {
                    spacing: 8
                    width: parent.width
                    RowLabel { text: qsTr("Spațiu Jos:") }
                    Text { width: 44; anchors.verticalCenter: parent.verticalCenter; text: Math.round(paddingSlider.value); color: AppControls.OrvaneTheme.orvaneSurface.textColor }
                    LogoSlider {
                        id: paddingSlider
                        objectName: "paddingSlider"
                        width: parent.width - 170
                        from: 0; to: Math.max(1, printers.logoMaxBottomPadding); stepSize: 1; value: 0
                        enabled: printers.logoMaxBottomPadding !== 0
                        onReleased: function(v) { printers.setLogoBottomPadding(Math.round(v)) }
                    }
                }
                Text {
                    text: qsTr("Previzualizare")
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.weight: Font.DemiBold
                    color: AppControls.OrvaneTheme.orvaneSurface.textColor
                }
                Rectangle {
                    width: logoPopup.previewRevision > 0 ? (logoPopup.wideRoll ? 288 : 192) : 288
                    height: logoPopup.previewRevision > 0 ? logoPopup.previewHeight / 2 : 175
                    color: "#FFFFFF"
                    border.width: 1
                    border.color: AppControls.OrvaneTheme.orvaneSurface.fieldBorderColor
                    Image {
                        objectName: "logoPreview"
                        anchors.fill: parent
                        anchors.margins: 1
                        fillMode: Image.PreserveAspectFit
                        cache: false
                        source: logoPopup.previewSource
                        sourceSize.height: logoPopup.previewHeight
                    }
                }
                Row {
                    anchors.right: parent.right
                    spacing: 10
                    AppControls.OrvButton { variant: "outlined"; text: qsTr("Renunță"); onClicked: logoPopup.close() }
                    AppControls.OrvButton {
                        objectName: "logoUpload"
                        text: qsTr("Încarcă logo")
                        onClicked: {
                            printers.uploadLogo()
                            logoPopup.close()
                        }
                    }
                }
            }
        }
    }
}
