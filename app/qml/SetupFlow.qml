import QtQuick
import QtQuick.Controls
import "Controls" as AppControls

// The window's side of printer setup and editing: what next, save and delete do on each page, and the
// dialogs that guard leaving, deleting and switching to file mode.
Item {
    id: flow
    objectName: "setupFlow"

    property alias unsavedConfigurationQuestion: unsavedConfigurationDialog
    property alias unsavedSettingsQuestion: unsavedSettingsDialog
    property alias fileModeWarning: fileModeQuestion
    property alias fileModeError: fileModeErrorDialog
    property alias deleteConfirmation: deleteDialog
    property alias zReportNotice: zReportDialog

    property var window: null
    readonly property var page: window ? window.currentPage : null
    readonly property string pageName: window ? window.currentPageName : ""
    readonly property var current: window ? window.currentPrinter : null
    readonly property var copy: window ? window.currentPrinterCopy : null
    readonly property bool serverMode: globalSettings.communicationType === "server"

    property int pendingAppSettingsAction: 0
    property bool unsavedSettingsClosing: false
    property bool closeAfterSave: false
    property int deleteIndex: -1

    // The window's content is a focus scope that would hand the focus back to the field inside the page:
    // the focus goes to an item of no scope, so that the field loses it and commits what was typed.
    function takeFocus() {
        focusSink.forceActiveFocus()
    }

    Item {
        id: focusSink
        objectName: "setupFocusSink"
    }

    function pageInvalid() {
        return page && typeof page.isDataInvalid === "function" && page.isDataInvalid()
    }

    function currentSetupStep() {
        return window.currentSetupStep()
    }

    function nextPage() {
        const pages = window.setupPages()
        const step = pages.indexOf(pageName)
        if (step >= 0 && step < pages.length - 1)
            window.pushPage(pages[step + 1])
    }

    function busyTarget() {
        return current && current.index === 0 ? current : (copy ? copy : current)
    }

    function requestPaymentMethodsAndAdvance() {
        if (!current)
            return
        if (current.fiscalPrinterType === 2) {
            current.setPremadePayMethods_Partner()
            nextPage()
            return
        }
        busyTarget().setPrinterBusy(true)
        printers.getPayMethods(0)
    }

    function advanceAfterConnectionTest() {
        if (serverMode)
            requestPaymentMethodsAndAdvance()
        else
            nextPage()
    }

    function nextPageInSetup() {
        takeFocus()
        if (!page || !current)
            return
        validation.reset()
        if (pageInvalid())
            return
        switch (pageName) {
        case "GeneralSettings.qml":
            nextPage()
            break
        case "ConnectionSettings.qml":
            if (current.fiscalPrinterType === 1 && current.connectionType === 3 && current.bluetoothConnectionValidated) {
                advanceAfterConnectionTest()
                break
            }
            page.beginConnectionVerification()
            printers.resetTemporaryFiscalPrinter()
            printers.testNewPrinterConnection()
            break
        case "FoldersSettings.qml":
            requestPaymentMethodsAndAdvance()
            break
        case "PaymentMethodsSettings.qml":
            if (current.fiscalPrinterType === 2) {
                current.setPremadeVats_Partner()
                nextPage()
            } else {
                current.setPrinterBusy(true)
                printers.getVatRates(0)
            }
            break
        default:
            nextPage()
        }
    }

    // Returns whether a save (or the connection test that leads to one) was started.
    function saveFromHeader() {
        takeFocus()
        if (!page)
            return false
        validation.reset()
        if (pageName === "AppSettings.qml") {
            if (!pageInvalid()) {
                requestAppSettingsSave(0)
                return true
            }
            return false
        }
        if (!current)
            return false
        if (current.index !== 0) {
            if (pageInvalid())
                return false
            if (pageName === "ConnectionSettings.qml") {
                page.beginConnectionVerification()
                printers.testCopyPrinterConnection()
                return true
            }
        }
        current.setIsEdited(false)
        printers.savePrinter()
        return true
    }

    function deleteFromHeader() {
        if (!current)
            return
        deleteIndex = current.index
        deleteDialog.open()
    }

    function requestAppSettingsSave(action) {
        if (pageName !== "AppSettings.qml")
            return
        if (page && typeof page.needsFileModeMigration === "function" && page.needsFileModeMigration()) {
            pendingAppSettingsAction = action
            fileModeQuestion.open()
            return
        }
        completeAppSettingsSave(action)
    }

    function completeAppSettingsSave(action) {
        if (pageName !== "AppSettings.qml")
            return
        page.saveSettings()
        if (action === 2) {
            window.popToFirst(false)
            window.close()
        } else if (action === 1) {
            window.selectionStack.pop()
        } else {
            window.popToFirst(true)
        }
    }

    function openUnsavedConfigurationDialog() {
        unsavedConfigurationDialog.saveVisible = current !== null && current.index !== 0
        unsavedConfigurationDialog.open()
    }

    function openUnsavedSettingsDialog(kind) {
        unsavedSettingsClosing = kind === "close"
        unsavedSettingsDialog.open()
    }

    function openFileModeErrorDialog(names) {
        fileModeErrorDialog.message = qsTr("Modul Fișiere a fost activat, dar setările nu au putut fi create complet pentru:\n%1\n\nImprimantele sunt marcate cu roșu. Verificați secțiunea Setări directoare.").arg(names.join("\n"))
        fileModeErrorDialog.open()
    }

    function discardAndClose() {
        window.popToFirst(false)
        window.close()
    }

    function onConnectionResponseOf(printer, isCopy) {
        if (!printer)
            return
        printer.setPrinterBusy(false)
        const onConnectionPage = pageName === "ConnectionSettings.qml"
        if (onConnectionPage && page && typeof page.finishConnectionVerification === "function")
            page.finishConnectionVerification()
        if (isCopy) {
            if (!onConnectionPage)
                return
            if (!validation.hasError) {
                printers.savePrinter()
            } else {
                closeAfterSave = false
                if (current)
                    current.unblockSignals()
            }
            return
        }
        if (printer.index === 0) {
            if (!onConnectionPage)
                return
            if (!validation.hasError) {
                advanceAfterConnectionTest()
            } else {
                closeAfterSave = false
                printers.destroyTemporaryFiscalPrinter()
            }
        } else if (onConnectionPage) {
            if (!validation.hasError) {
                printers.savePrinter()
            } else {
                closeAfterSave = false
                printer.unblockSignals()
            }
        } else if (pageName === "StatusPrinter.qml") {
            printer.onDirectoryChanged(printer.newOrderDirectory)
        }
    }

    function clearReadBusy() {
        if (current && current.index === 0)
            current.setPrinterBusy(false)
        else if (copy)
            copy.setPrinterBusy(false)
        else if (current)
            current.setPrinterBusy(false)
    }

    Connections {
        target: flow.current
        ignoreUnknownSignals: true
        function onGotConnectionResponse() { flow.onConnectionResponseOf(flow.current, false) }
        function onPayMethodsDone(hasError) {
            if (!(flow.pageName === "FoldersSettings.qml" || (flow.serverMode && flow.pageName === "ConnectionSettings.qml")))
                return
            flow.clearReadBusy()
            if (!hasError && !validation.hasError)
                flow.nextPage()
        }
        function onVatRatesDone() {
            if (flow.pageName !== "PaymentMethodsSettings.qml")
                return
            flow.clearReadBusy()
            if (!validation.hasError)
                flow.nextPage()
        }
        function onFiscalDayClosureRequired(details) { flow.openZReportDialog(details) }
    }

    Connections {
        target: flow.copy
        ignoreUnknownSignals: true
        function onGotConnectionResponse() { flow.onConnectionResponseOf(flow.copy, true) }
        function onFiscalDayClosureRequired(details) { flow.openZReportDialog(details) }
    }

    Connections {
        target: printers
        ignoreUnknownSignals: true
        function onPrinterSaved(saved) {
            if (!saved) {
                // A failed save keeps the page and its edits; the reason is in the validation panel.
                flow.closeAfterSave = false
                return
            }
            if (flow.closeAfterSave) {
                flow.closeAfterSave = false
                flow.discardAndClose()
                return
            }
            flow.window.popToFirst(true)
        }
    }

    function openZReportDialog(details) {
        zReportDialog.message = qsTr("Imprimanta solicită închiderea zilei fiscale (peste 24 de ore). Configurarea nu poate continua și metodele de plată/cotele TVA nu pot fi confirmate.\n\nEmiteți manual raportul Z de la imprimantă sau din aplicația producătorului, apoi apăsați din nou Înainte în această pagină. Datele introduse sunt păstrate. Tallomer nu emite automat raportul Z.") + "\n\n" + details
        zReportDialog.open()
    }

    AppControls.OrvDialog {
        id: unsavedConfigurationDialog
        objectName: "unsavedConfigurationDialog"
        parent: Overlay.overlay
        themeName: globalSettings.themeName
        messageType: typeQuestion
        buttonMode: modeSaveDiscardCancel
        message: qsTr("Modificările nu au fost salvate.\nDoriți să le salvați înainte de ieșire?")
        cancelText: qsTr("Continuă editarea")
        discardText: qsTr("Ieși fără salvare")
        saveText: qsTr("Salvează și ieși")
        onDiscardClicked: flow.discardAndClose()
        onSaveClicked: {
            flow.closeAfterSave = true
            if (!flow.saveFromHeader())
                flow.closeAfterSave = false
        }
    }

    AppControls.OrvDialog {
        id: unsavedSettingsDialog
        objectName: "unsavedSettingsDialog"
        parent: Overlay.overlay
        themeName: globalSettings.themeName
        messageType: typeQuestion
        buttonMode: modeSaveDiscardCancel
        message: qsTr("Modificările nu au fost salvate.\nDoriți să le salvați înainte de ieșire?")
        cancelText: qsTr("Continuă editarea")
        discardText: flow.unsavedSettingsClosing ? qsTr("Ieși fără salvare") : qsTr("Înapoi fără salvare")
        saveText: flow.unsavedSettingsClosing ? qsTr("Salvează și ieși") : qsTr("Salvează și revino")
        onDiscardClicked: {
            if (flow.page && typeof flow.page.discardSettings === "function")
                flow.page.discardSettings()
            if (flow.unsavedSettingsClosing)
                flow.discardAndClose()
            else
                flow.window.selectionStack.pop()
        }
        onSaveClicked: {
            validation.reset()
            if (!flow.pageInvalid())
                flow.requestAppSettingsSave(flow.unsavedSettingsClosing ? 2 : 1)
        }
    }

    AppControls.OrvDialog {
        id: fileModeQuestion
        objectName: "fileModeQuestion"
        parent: Overlay.overlay
        themeName: globalSettings.themeName
        messageType: typeWarning
        buttonMode: modeConfirmCancel
        closePolicy: Popup.CloseOnEscape
        message: qsTr("La trecerea în modul Fișiere, Tallomer va încerca să creeze automat directoarele și fișierele necesare pentru imprimantele salvate. Verificați apoi setările fiecărei imprimante înainte de utilizare.")
        confirmText: qsTr("Continuă")
        cancelText: qsTr("Renunță")
        onConfirmClicked: flow.completeAppSettingsSave(flow.pendingAppSettingsAction)
    }

    AppControls.OrvDialog {
        id: fileModeErrorDialog
        objectName: "fileModeErrorDialog"
        parent: Overlay.overlay
        themeName: globalSettings.themeName
        messageType: typeError
        buttonMode: modeOk
        okText: "OK" // no-tr: the same in both languages
    }

    AppControls.OrvDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        parent: Overlay.overlay
        themeName: globalSettings.themeName
        messageType: typeWarning
        buttonMode: modeConfirmCancel
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        message: qsTr("Ești sigur că vrei să ștergi această imprimantă?")
        confirmText: qsTr("Da, șterge")
        onConfirmClicked: {
            const index = flow.deleteIndex
            flow.window.popToFirst(true)
            printers.deletePrinter(index)
        }
    }

    AppControls.OrvDialog {
        id: zReportDialog
        objectName: "zReportDialog"
        parent: Overlay.overlay
        themeName: globalSettings.themeName
        messageType: typeWarning
        buttonMode: modeOk
        title: qsTr("Este necesar raportul Z")
        okText: qsTr("Am înțeles")
    }
}
