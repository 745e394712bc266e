import QtQuick
import QtQuick.Controls
import "Controls" as AppControls

AppControls.OrvanePage {
    id: page
    objectName: "PrintersView.qml"
    title: qsTr("Status imprimante")

    readonly property bool onAndroid: typeof isAndroid !== "undefined" && isAndroid
    readonly property bool onIOS: typeof isIOS !== "undefined" && isIOS
    readonly property bool narrowLayout: onAndroid || onIOS || width < 620
    readonly property bool pageActive: StackView.status === StackView.Active
    readonly property bool compactMode: !narrowLayout && globalSettings.printerListCompactView
    readonly property bool fileMode: globalSettings.communicationType !== "server"
    readonly property var apiClient: typeof apiDocumentationController !== "undefined" ? apiDocumentationController : null

    property var probeOptions: []
    property int probeCursor: 0
    property string probeUuid: ""
    property bool probeActive: false

    function pushOnStack(fileName, properties) {
        if (typeof window !== "undefined" && window && typeof window.pushPage === "function")
            return window.pushPage(fileName, properties)
        return page.StackView.view ? page.StackView.view.push(Qt.resolvedUrl(fileName), properties || {}) : null
    }

    function openStatus(printerIndex) {
        printers.setCurrentPrinter(printerIndex)
        if (printers.currentPrinter)
            printers.currentPrinter.setIsStatusViewed(true)
        pushOnStack("StatusPrinter.qml")
    }

    function openSettings(printerIndex) {
        printers.setCurrentPrinter(printerIndex)
        if (printers.currentPrinter)
            printers.currentPrinter.setIsEdited(true)
        pushOnStack("SettingsMenu.qml")
    }

    function openAudit(uuid, name) {
        pushOnStack("AuditView.qml", { initialPrinterUuid: uuid, initialPrinterName: name })
    }

    function openHelp(uuid, name, fileType) {
        pushOnStack("FileFormatDocs.qml", { initialPrinterUuid: uuid, initialPrinterName: name,
                                            initialFileType: fileType })
    }

    function emptyText(searchText, statusFilter, printerCount) {
        // With a filter on, a printer the search finds may be hidden by the filter: the text names both.
        const searching = searchText.trim() !== ""
        if (searching && statusFilter === 1)
            return qsTr("Nicio imprimantă cu erori nu corespunde căutării.")
        if (searching && statusFilter === 2)
            return qsTr("Nicio imprimantă cu avertizări nu corespunde căutării.")
        if (searching)
            return qsTr("Nicio imprimantă găsită. Modifică termenul de căutare.")
        if (printerCount > 0 && statusFilter === 1)
            return qsTr("Nicio imprimantă nu are erori.")
        if (printerCount > 0 && statusFilter === 2)
            return qsTr("Nicio imprimantă nu are avertizări.")
        return qsTr("Nu există imprimante adăugate.")
    }

    // Romanian puts "de" between a number and its noun from 20 on, unless the number ends in 01 to 19.
    function countText(count) {
        if (count === 1)
            return qsTr("1 rezultat")
        const rest = count % 100
        if (count >= 20 && (rest === 0 || rest >= 20))
            return qsTr("%1 de rezultate").arg(count)
        return qsTr("%1 rezultate").arg(count)
    }

    function badgeTooltip(row, printer) {
        const lines = []
        if (row.configurationIncomplete && row.configurationErrors)
            for (let i = 0; i < row.configurationErrors.length; ++i) lines.push(row.configurationErrors[i])
        if (row.hasErrors && row.errors)
            for (let i = 0; i < row.errors.length; ++i) lines.push(row.errors[i])
        if (printer && printer.lastFileError !== "")
            lines.push(printer.lastFileError)
        if (row.hasWarnings && row.warnings)
            for (let i = 0; i < row.warnings.length; ++i) lines.push(row.warnings[i])
        if (printer && printer.paperRecoveryPending)
            lines.push(qsTr("Hârtia lipsește. Schimbați rola; Tallomer reia comenzile rămase dacă imprimanta confirmă același document deschis."))
        return lines.join("\n")
    }

    function loadProbeOptions() {
        const all = printers.auditPrinterOptions()
        const kept = []
        for (let i = 0; i < all.length; ++i)
            if (all[i].value !== undefined && String(all[i].value) !== "")
                kept.push(all[i])
        probeOptions = kept
        if (probeCursor >= probeOptions.length)
            probeCursor = 0
    }

    function moveProbeToCurrent() {
        const current = printers.currentPrinter
        if (!current)
            return
        for (let i = 0; i < probeOptions.length; ++i)
            if (String(probeOptions[i].value) === String(current.uuid)) {
                probeCursor = i
                return
            }
    }

    function probeNext() {
        if (!onAndroid || !pageActive || probeActive || !apiClient || apiClient.busy)
            return
        if (probeOptions.length === 0)
            loadProbeOptions()
        if (probeOptions.length === 0)
            return
        const entry = probeOptions[probeCursor]
        probeCursor = (probeCursor + 1) % probeOptions.length
        probeUuid = String(entry.value)
        probeActive = true
        apiClient.send("/state", JSON.stringify({ printerName: entry.text }), globalSettings.httpPort)
    }

    function finishProbe() {
        let errors = []
        let warnings = []
        let info = []
        let parsed = null
        const text = apiClient.responseText
        try {
            parsed = text === "" ? ({}) : JSON.parse(text)
        } catch (e) {
            parsed = null
        }
        if (parsed === null || typeof parsed !== "object") {
            errors = [qsTr("Răspunsul serviciului Android nu este valid.")]
        } else {
            errors = (parsed.errors || []).slice()
            if (apiClient.errorText !== "")
                errors.push(apiClient.errorText)
            warnings = parsed.warnings || []
            info = parsed.info || []
        }
        printers.applyRemoteStatus(probeUuid, errors, warnings, info)
        probeActive = false
        probeUuid = ""
    }

    onPageActiveChanged: {
        if (!pageActive || !onAndroid)
            return
        loadProbeOptions()
        moveProbeToCurrent()
        Qt.callLater(probeNext)
    }

    Component.onCompleted: {
        if (!onAndroid)
            return
        loadProbeOptions()
        Qt.callLater(probeNext)
    }

    Timer {
        interval: 2500
        repeat: true
        running: page.onAndroid && page.pageActive
        onTriggered: page.probeNext()
    }

    Connections {
        target: printers
        ignoreUnknownSignals: true
        function onCanAddNewPrinterChanged() { if (page.onAndroid) page.loadProbeOptions() }
    }

    Connections {
        target: page.onAndroid ? page.apiClient : null
        ignoreUnknownSignals: true
        function onBusyChanged() {
            if (!page.apiClient.busy && page.probeActive)
                page.finishProbe()
        }
    }

    AppControls.Card {
        id: filterBar
        objectName: "filterBar"
        visible: printers.count > 0
        x: 10
        y: 10
        width: parent.width - 20
        height: visible ? (page.narrowLayout ? 116 : 68) : 0
        elevationLevel: 1
        backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor

        Grid {
            anchors.fill: parent
            anchors.margins: 10
            columns: page.narrowLayout ? 1 : 2
            rowSpacing: 8
            columnSpacing: 10

            AppControls.OrvTextField {
                id: searchField
                objectName: "searchField"
                width: page.narrowLayout ? parent.width
                                         : Math.max(220, parent.width - filterButtons.width - parent.columnSpacing)
                height: 48
                leadingIcon: AppControls.OrvaneIcons.search
                label: page.onIOS ? qsTr("Caută după nume sau IP") : qsTr("Caută după nume, IP sau port COM")
                txtText: printerFilter.searchText
                onTxtTextChanged: if (printerFilter.searchText !== txtText) printerFilter.searchText = txtText
            }

            Row {
                id: filterButtons
                spacing: 8
                height: 48
                Repeater {
                    model: [qsTr("Toate"), qsTr("Erori"), qsTr("Avertizări")]
                    AppControls.OrvButton {
                        required property int index
                        required property string modelData
                        objectName: "filterButton" + index
                        text: modelData
                        height: 40
                        anchors.verticalCenter: parent.verticalCenter
                        variant: printerFilter.statusFilter === index ? "primary" : "outlined"
                        onClicked: printerFilter.statusFilter = index
                    }
                }
                AppControls.OrvaneLabel {
                    objectName: "resultCount"
                    visible: !page.narrowLayout
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.countText(printerFilter.count)
                    color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                }
                AppControls.IconButton {
                    objectName: "viewToggle"
                    visible: !page.narrowLayout
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    icon: page.compactMode ? AppControls.OrvaneIcons.viewGrid : AppControls.OrvaneIcons.viewList
                    tooltip: page.compactMode ? qsTr("Afișează carduri") : qsTr("Afișează listă compactă")
                    onClicked: globalSettings.setPrinterListCompactView(!globalSettings.printerListCompactView)
                }
            }
        }
    }

    GridView {
        id: grid
        objectName: "printerGrid"
        anchors.top: filterBar.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: printerFilter
        readonly property int columns: page.compactMode ? 1 : Math.max(1, Math.floor(width / 320))
        cellWidth: Math.floor(width / columns)
        cellHeight: page.compactMode ? 88 : 164

        delegate: Item {
            id: cell
            required property var model
            readonly property var printer: model.printerObject
            readonly property bool checking: printer ? (printer.printerBusy || printer.statusRequestBusy) : false
            readonly property bool waitingPaper: printer ? printer.paperRecoveryPending : false
            readonly property string lastFileError: printer ? printer.lastFileError : ""
            readonly property bool cardHasErrors: model.hasErrors || model.configurationIncomplete || lastFileError !== ""
            readonly property bool cardHasWarnings: model.hasWarnings || waitingPaper
            readonly property string fileType: printer ? printer.fileType : "tallomer"
            // The printer's number: the "index" role is shadowed by the delegate's row number.
            readonly property int printerIndex: printer ? printer.index : 0

            objectName: "printerCard_" + cell.model.name
            width: grid.cellWidth
            height: grid.cellHeight

            AppControls.Card {
                id: card
                anchors.fill: parent
                anchors.rightMargin: 10
                anchors.bottomMargin: 10
                radius: 12
                elevationLevel: cardHover.hovered ? 2 : 1
                backgroundColor: cardHover.hovered ? AppControls.OrvaneTheme.orvaneSurface.hoverColor
                                                   : AppControls.OrvaneTheme.orvaneSurface.raisedColor
                borderWidth: (cell.cardHasErrors || cell.cardHasWarnings) ? 2 : 1
                borderColor: cell.cardHasErrors ? AppControls.OrvaneTheme.orvaneLabel.textColorError
                           : cell.cardHasWarnings ? AppControls.OrvaneTheme.orvaneLabel.textColorWarn
                           : cardHover.hovered ? AppControls.OrvaneTheme.brandBlue
                           : AppControls.OrvaneTheme.orvaneSurface.borderColor
                readonly property color borderShown: borderColor

                HoverHandler { id: cardHover }

                Item {
                    id: printerPart
                    objectName: "printerPart"
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.rightMargin: page.compactMode ? (page.fileMode ? 156 : 108) : 0
                    height: page.compactMode ? parent.height : parent.height - bottomBar.height

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.openStatus(cell.printerIndex)
                    }

                    Rectangle {
                        id: tile
                        x: 14
                        anchors.verticalCenter: page.compactMode ? parent.verticalCenter : undefined
                        y: page.compactMode ? 0 : 16
                        width: 44
                        height: 44
                        radius: 12
                        color: AppControls.OrvaneTheme.orvaneSurface.alternateColor
                        border.width: 1
                        border.color: AppControls.OrvaneTheme.orvaneSurface.borderColor
                        AppControls.ThemedIcon {
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            visible: !cell.checking
                            source: AppControls.OrvaneIcons.printer
                            color: AppControls.OrvaneTheme.brandOrange
                        }
                        AppControls.PrinterActivity {
                            objectName: "cardActivity"
                            anchors.centerIn: parent
                            running: cell.checking
                        }
                    }

                    Column {
                        anchors.left: tile.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 44
                        anchors.verticalCenter: page.compactMode ? parent.verticalCenter : undefined
                        y: page.compactMode ? 0 : 14
                        spacing: 3
                        Text {
                            objectName: "cardName"
                            width: parent.width
                            text: cell.model.name
                            elide: Text.ElideRight
                            font.family: AppControls.OrvaneTheme.fontFamily
                            font.pixelSize: 15
                            font.bold: true
                            color: AppControls.OrvaneTheme.orvaneSurface.textColor
                        }
                        Text {
                            width: parent.width
                            text: qsTr("ID: %1").arg(cell.model.uuid)
                            elide: Text.ElideMiddle
                            font.family: AppControls.OrvaneTheme.fontFamily
                            font.pixelSize: 10
                            color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                        }
                        Text {
                            objectName: "cardStatus"
                            width: parent.width
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            font.family: AppControls.OrvaneTheme.fontFamily
                            font.pixelSize: 12
                            font.bold: cell.model.configurationIncomplete
                            text: cell.lastFileError !== "" ? cell.lastFileError
                                : cell.waitingPaper ? qsTr("Așteaptă hârtie — reluare în siguranță")
                                : cell.model.configurationIncomplete ? qsTr("Setări incomplete — verificați directoarele")
                                : cell.checking ? qsTr("Comunicare cu imprimanta…")
                                : qsTr("Deschide statusul și rapoartele")
                            color: cell.lastFileError !== "" || (!cell.waitingPaper && cell.model.configurationIncomplete)
                                   ? AppControls.OrvaneTheme.orvaneLabel.textColorError
                                   : cell.waitingPaper ? AppControls.OrvaneTheme.orvaneLabel.textColorWarn
                                   : AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                        }
                    }
                }

                // In the compact row the buttons take the right end, so the badge sits just left of them.
                Item {
                    id: badge
                    objectName: "cardBadge"
                    visible: cell.cardHasErrors || cell.cardHasWarnings
                    anchors.right: page.compactMode ? printerPart.right : parent.right
                    anchors.top: page.compactMode ? undefined : parent.top
                    anchors.verticalCenter: page.compactMode ? parent.verticalCenter : undefined
                    anchors.margins: 10
                    width: 26
                    height: 26
                    readonly property bool isError: cell.cardHasErrors
                    AppControls.ThemedIcon {
                        anchors.fill: parent
                        source: badge.isError ? AppControls.OrvaneIcons.error : AppControls.OrvaneIcons.warning
                        color: badge.isError ? AppControls.OrvaneTheme.orvaneLabel.textColorError
                                             : AppControls.OrvaneTheme.orvaneLabel.textColorWarn
                    }
                    HoverHandler { id: badgeHover }
                    AppControls.OrvToolTip {
                        objectName: "badgeTooltip"
                        delay: 300
                        visible: badgeHover.hovered
                        text: page.badgeTooltip(cell.model, cell.printer)
                    }
                }

                Item {
                    id: bottomBar
                    anchors.left: page.compactMode ? undefined : parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    width: page.compactMode ? (page.fileMode ? 150 : 102) : undefined
                    height: page.compactMode ? parent.height - 12 : 46

                    Rectangle {
                        visible: !page.compactMode
                        width: parent.width
                        height: 1
                        color: AppControls.OrvaneTheme.orvaneSurface.borderColor
                    }

                    Row {
                        visible: !page.narrowLayout
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        AppControls.IconButton {
                            objectName: "auditAction"
                            width: 40; height: 40
                            icon: AppControls.OrvaneIcons.audit
                            tooltip: qsTr("Audit imprimantă")
                            onClicked: page.openAudit(cell.model.uuid, cell.model.name)
                        }
                        AppControls.IconButton {
                            objectName: "helpAction"
                            visible: page.fileMode
                            width: 40; height: 40
                            icon: AppControls.OrvaneIcons.question
                            tooltip: qsTr("Ajutor, exemple și teste pentru formatul %1").arg(cell.fileType)
                            onClicked: page.openHelp(cell.model.uuid, cell.model.name, cell.fileType)
                        }
                        AppControls.IconButton {
                            objectName: "settingsAction"
                            width: 40; height: 40
                            icon: AppControls.OrvaneIcons.settings
                            tooltip: qsTr("Setări imprimantă")
                            onClicked: page.openSettings(cell.printerIndex)
                        }
                    }

                    Row {
                        visible: page.narrowLayout
                        anchors.fill: parent
                        anchors.topMargin: 4
                        spacing: 6
                        readonly property int buttonCount: page.fileMode ? 3 : 2
                        AppControls.OrvButton {
                            width: (parent.width - parent.spacing * (parent.buttonCount - 1)) / parent.buttonCount
                            height: 38
                            variant: "outlined"
                            text: qsTr("Audit")
                            onClicked: page.openAudit(cell.model.uuid, cell.model.name)
                        }
                        AppControls.OrvButton {
                            visible: page.fileMode
                            width: (parent.width - parent.spacing * (parent.buttonCount - 1)) / parent.buttonCount
                            height: 38
                            variant: "outlined"
                            text: qsTr("Ajutor")
                            onClicked: page.openHelp(cell.model.uuid, cell.model.name, cell.fileType)
                        }
                        AppControls.OrvButton {
                            width: (parent.width - parent.spacing * (parent.buttonCount - 1)) / parent.buttonCount
                            height: 38
                            variant: "outlined"
                            text: qsTr("Setări")
                            onClicked: page.openSettings(cell.printerIndex)
                        }
                    }
                }
            }
        }
    }

    AppControls.OrvaneLabel {
        objectName: "emptyLabel"
        visible: printerFilter.count === 0
        anchors.centerIn: grid
        text: page.emptyText(searchField.txtText, printerFilter.statusFilter, printers.count)
        font.pixelSize: 15
        color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
    }
}
