import QtQuick
import QtQuick.Controls
import QtTest

Item {
    id: root
    width: 1000
    height: 700

    StackView {
        id: stack
        anchors.fill: parent
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i) {
            const found = find(kids[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item) {
            const inContent = find(item.contentItem, name)
            if (inContent)
                return inContent
        }
        return null
    }

    function findAll(item, name, out) {
        if (!item)
            return out
        if (item.objectName === name)
            out.push(item)
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i)
            findAll(kids[i], name, out)
        return out
    }

    function printerNamed(name) {
        for (let i = 0; i < printers.rowCount(); ++i) {
            const p = printers.data(printers.index(i, 0), 289)
            if (p && p.name === name)
                return p
        }
        return null
    }

    function declared(page, name) {
        for (let i = 0; i < page.data.length; ++i)
            if (page.data[i] && page.data[i].objectName === name)
                return page.data[i]
        return null
    }

    TestCase {
        name: "StatusPage"
        when: windowShown

        property var page: null
        property var printer: null

        function openFor(printerName) {
            printer = root.printerNamed(printerName)
            printer.setErrors([])
            printer.setHasErrors(false)
            printer.setWarnings([])
            printer.setHasWarnings(false)
            printer.setInfos([])
            printer.setPrinterBusy(false)
            printers.setCurrentPrinter(printer.index)
            page = stack.push("qrc:/qml/StatusPrinter.qml")
            verify(page)
            tryCompare(stack, "busy", false)
        }

        function cleanup() {
            if (printer)
                pageTest.detachDevice(printer)
            stack.clear()
            page = null
            validation.reset()
        }

        function test_openFiscalReceiptBlocksReportsAndCashButOffersRecovery() {
            openFor("Casă 1")
            compare(page.title, "Status imprimantă Casă 1")
            verify(root.find(page, "readyPanel").visible)
            printer.setWarnings(["Bon fiscal deschis"])
            printer.setHasWarnings(true)
            tryCompare(page, "receiptOpen", true)
            for (const name of ["actionX", "actionZ", "actionDep", "actionEcr", "actionGroups", "actionInterval",
                                "actionCashIn", "actionCashOut", "actionLogo"])
                compare(root.find(page, name).enabled, false, name)
            verify(root.find(page, "actionText").enabled)
            verify(root.find(page, "actionTest").enabled)
            const cancel = root.find(page, "actionCancel")
            compare(cancel.buttonText, "Anulează\nBon")
            compare(cancel.tooltip, "Anulează bonul fiscal deschis pe această imprimantă")
            const warnings = root.find(page, "warningPanel")
            verify(warnings.visible)
            compare(warnings.panelSubtitle, "Bon deschis: verificați documentul înainte de o nouă operație.")
            verify(!root.find(page, "readyPanel").visible)
        }

        function test_confirmedCancelIsSentOnceAndLocksRecovery() {
            openFor("Casă 1")
            pageTest.attachDeviceless(printer)
            page.confirmCancel()
            compare(page.recoveryActionSubmitted, false, "no open receipt: nothing is sent")
            printer.setWarnings(["Bon fiscal deschis"])
            printer.setHasWarnings(true)
            tryCompare(page, "receiptOpen", true)
            page.confirmCancel()
            page.confirmCancel()
            verify(page.recoveryActionSubmitted)
            compare(root.find(page, "actionText").enabled, false)
            verify(page.activeInfo.indexOf(page.recoveryMessage) >= 0)
            const guidance = root.find(root.find(page, "warningPanel"), "guidanceText")
            verify(guidance.text.indexOf("• Comanda de recuperare a fost solicitată.") > 0)
            // Confirmed twice, the cancel reached the printer once, and nothing else waits to follow it.
            tryVerify(function() { return pageTest.idle(printer) && pageTest.sent(printer, "cancelReceipt") > 0 })
            compare(pageTest.sent(printer, "cancelReceipt"), 1)
        }

        function test_openNonFiscalReceiptLeadsToTheCloseConfirmation() {
            openFor("Casă 1")
            printer.setWarnings(["Bon nefiscal deschis pe imprimantă"])
            printer.setHasWarnings(true)
            const cancel = root.find(page, "actionCancel")
            tryCompare(cancel, "buttonText", "Închide\nBon")
            compare(cancel.tooltip, "Închide bonul nefiscal deschis pe această imprimantă")
            mouseClick(cancel)
            tryCompare(page.closeConfirmation, "opened", true)
            compare(page.cancelConfirmation.opened, false)
            page.closeConfirmation.close()
        }

        function test_familiesShowTheirReports_data() {
            return [
                { tag: "Datecs", printer: "Casă 1", dep: true, ecr: true, interval: true },
                { tag: "Partner", printer: "Depozit Partener", dep: true, ecr: false, interval: false },
                { tag: "Tremol", printer: "Bar Tremol", dep: false, ecr: false, interval: false }
            ]
        }

        function test_familiesShowTheirReports(data) {
            openFor(data.printer)
            compare(root.find(page, "actionDep").visible, data.dep)
            compare(root.find(page, "actionGroups").visible, data.dep)
            compare(root.find(page, "actionEcr").visible, data.ecr)
            compare(root.find(page, "actionInterval").visible, data.interval)
            compare(root.find(page, "actionLogo").visible, data.interval)
            verify(root.find(page, "actionX").visible)
            verify(root.find(page, "actionTest").visible)
        }

        function test_busyPrinterDisablesTheActionStripAndTimesFollow() {
            openFor("Casă 1")
            const strip = root.find(page, "actionStrip")
            verify(strip.enabled)
            printer.setPrinterBusy(true)
            verify(!strip.enabled)
            verify(page.printerWorking)
            compare(root.find(page, "lastOperationLabel").text, "Operație în curs…")
            printer.setPrinterBusy(false)
            verify(strip.enabled)
            verify(/^Ultima operație: \d\d:\d\d:\d\d$/.test(root.find(page, "lastOperationLabel").text))
            printer.setStatusRequestBusy(true)
            printer.setStatusRequestBusy(false)
            verify(/^Ultima verificare: \d\d:\d\d:\d\d$/.test(root.find(page, "lastStatusLabel").text))
        }

        function test_errorsAndGuidanceShowInTheErrorPanel() {
            openFor("Bar Tremol")
            printer.setErrors(["Capac deschis"])
            printer.setHasErrors(true)
            printer.setInfos(["Închideți capacul"])
            printer.setWarnings(["Hârtie pe terminate"])
            printer.setHasWarnings(true)
            const errors = root.find(page, "errorPanel")
            tryCompare(errors, "visible", true)
            compare(errors.messages, ["Capac deschis"])
            compare(errors.guidance, ["Închideți capacul"])
            // With errors present the guidance is shown once, in the error panel.
            compare(root.find(page, "warningPanel").guidance.length, 0)
        }

        function test_cashAmountValidator_data() {
            return [
                { tag: "whole", text: "150", accepted: true },
                { tag: "two decimals", text: "12.35", accepted: true },
                { tag: "point only", text: "12.", accepted: true },
                { tag: "three decimals", text: "12.345", accepted: false },
                { tag: "decimal comma", text: "12,5", accepted: true },
                { tag: "comma, three decimals", text: "12,345", accepted: false },
                { tag: "comma and point", text: "1,2.5", accepted: false },
                { tag: "letters", text: "1e3", accepted: false },
                { tag: "negative", text: "-5", accepted: false }
            ]
        }

        function test_cashAmountValidator(data) {
            openFor("Casă 1")
            page.openMonetar(true)
            const popup = page.monetarDialog
            tryCompare(popup, "opened", true)
            const field = root.find(popup.contentItem, "monetarValue")
            field.innerTextBox.forceActiveFocus()
            field.txtText = ""
            for (const ch of data.text)
                keyClick(ch)
            compare(field.txtText === data.text, data.accepted, field.txtText)
            popup.close()
        }

        function test_refusedCashAmountKeepsTheDialogOpenWithTheReason() {
            openFor("Casă 1")
            page.openMonetar(false)
            const popup = page.monetarDialog
            tryCompare(popup, "opened", true)
            compare(popup.title, "Retragere numerar — Casă 1")
            compare(popup.buttonYesText, "Retrage")
            compare(popup.descriptionVisible, false)
            popup.valueText = "25.50"
            mouseClick(root.find(popup.contentItem, "monetarYes"))
            // This printer has no connection here: the printer list refuses and nothing is queued.
            verify(popup.opened)
            compare(popup.valueText, "25.50")
            const error = root.find(popup.contentItem, "monetarError")
            verify(error.visible)
            verify(error.text.indexOf("Imprimanta nu mai există") >= 0, error.text)
            mouseClick(root.find(popup.contentItem, "monetarNo"))
            tryCompare(popup, "opened", false)
            compare(popup.valueText, "")
        }

        function test_aNewAmountClearsTheRefusal() {
            openFor("Casă 1")
            page.openMonetar(true)
            const popup = page.monetarDialog
            tryCompare(popup, "opened", true)
            const field = root.find(popup.contentItem, "monetarValue")
            popup.valueText = "25.50"
            mouseClick(root.find(popup.contentItem, "monetarYes"))
            const error = root.find(popup.contentItem, "monetarError")
            verify(error.visible)
            field.innerTextBox.forceActiveFocus()
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_Backspace)
            keyClick("9")
            compare(popup.valueText, "25.59")
            verify(!error.visible)
            compare(popup.errorText, "")
            mouseClick(root.find(popup.contentItem, "monetarNo"))
            tryCompare(popup, "opened", false)
        }

        // The page tells an uncertain Partner receipt by the printer core's message, in the language it was made in.
        function test_uncertainPartnerReceiptInEitherLanguage_data() {
            return [
                { tag: "held file, Romanian", language: "ro", kind: "held" },
                { tag: "held file, English", language: "en", kind: "held" },
                { tag: "caution, Romanian", language: "ro", kind: "caution" },
                { tag: "caution, English", language: "en", kind: "caution" }
            ]
        }

        function test_uncertainPartnerReceiptInEitherLanguage(data) {
            verify(pageTest.useLanguage(data.language))
            openFor("Depozit Partener")
            verify(!page.partnerReceiptUnconfirmed)
            const text = data.kind === "held"
                ? qsTranslate("Printer", "Fisierul %1 era in curs de tiparire cand programul s-a oprit. Rezultatul bonului este incert; fisierul nu va fi retrimis automat.").arg("bon-7.txt")
                : qsTranslate("Printer", "Ultimul fișier %1 a eșuat: %2.").arg("bon-7.txt").arg("Lipsa hartie")
                  + qsTranslate("Printer", " Bonul poate fi încă deschis sau plata poate fi neconfirmată. Verificați aparatul și documentul tipărit înainte de altă imprimare; nu retrimiteți bonul integral.")
            // The English message really is English, so the Romanian words alone would not find it.
            compare(text.indexOf("incert") < 0 && text.indexOf("încă deschis") < 0, data.language === "en")
            pageTest.setLastFileError(printer, text)
            tryCompare(page, "partnerReceiptUnconfirmed", true)
            verify(page.partnerFiscalRecoveryAvailable)
            pageTest.setLastFileError(printer, "")
            tryCompare(page, "partnerReceiptUnconfirmed", false)
            verify(pageTest.useLanguage("ro"))
        }

        function test_intervalReportChecksDatesInOrder() {
            openFor("Casă 1")
            const popup = page.intervalDialog
            popup.open()
            tryCompare(popup, "opened", true)
            const type = root.find(popup.contentItem, "intervalType")
            compare(type.currentValue, "0")
            const start = root.find(popup.contentItem, "intervalStart")
            const end = root.find(popup.contentItem, "intervalEnd")
            const tomorrow = new Date(new Date().getTime() + 2 * 86400000)
            const lastWeek = new Date(new Date().getTime() - 7 * 86400000)
            const yesterday = new Date(new Date().getTime() - 86400000)
            // A future end date is refused before the order of the dates is looked at.
            start.selectedDate = yesterday
            end.selectedDate = tomorrow
            verify(!popup.execute())
            compare(popup.validationText, "Datele nu pot fi mai mari decât ziua de azi.")
            start.selectedDate = yesterday
            end.selectedDate = lastWeek
            verify(!popup.execute())
            compare(popup.validationText, "Data de început nu poate fi după data de sfârșit.")
            type.selectIndex(1)
            start.selectedDate = lastWeek
            end.selectedDate = yesterday
            verify(popup.execute())
            compare(popup.validationText, "")
            tryCompare(popup, "opened", false)
            popup.open()
            tryCompare(popup, "opened", true)
            compare(type.currentValue, "0", "a new opening asks for a short report again")
            popup.close()
        }

        function test_receiptTextEditorLimitsAndClears() {
            openFor("Casă 1")
            const editor = page.textEditorDialog
            editor.open()
            tryCompare(editor, "opened", true)
            let text = ""
            for (let i = 0; i < 5000; ++i)
                text += "a"
            editor.text = text
            compare(editor.text.length, 4000)
            compare(root.find(editor.contentItem, "editorCounter").text, "4000 / 4000 caractere · 42 caractere pe rând")
            editor.text = "   \n  \n"
            compare(root.find(editor.contentItem, "editorPrint").enabled, false)
            editor.text = "Mulțumim!"
            editor.textAlignment = 2
            editor.boldChecked = true
            editor.headerChecked = false
            verify(root.find(editor.contentItem, "editorPrint").enabled)
            // No connection here: the printer list refuses, the editor stays open and shows why.
            verify(!editor.printText())
            verify(editor.opened)
            verify(root.find(editor.contentItem, "editorError").visible)
            mouseClick(root.find(editor.contentItem, "editorCancel"))
            tryCompare(editor, "opened", false)
            compare(editor.text, "Mulțumim!")
            editor.clearEditor()
            compare(editor.text, "")
            compare(editor.textAlignment, 1)
            compare(editor.boldChecked, false)
            compare(editor.headerChecked, true)
            compare(editor.footerChecked, true)
        }

        function test_narrowPageStacksTimesAndActions() {
            openFor("Casă 1")
            stack.width = 600
            tryCompare(page, "compactLayout", true)
            compare(root.find(page, "timeStrip").height, 52)
            compare(root.find(page, "actionStrip").height, 196)
            stack.width = Qt.binding(function() { return root.width })
        }
    }
}
