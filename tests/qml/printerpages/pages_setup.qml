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

    function declaredIn(win, name) {
        const lists = [win.contentData, win.data, win.contentItem.data]
        for (const list of lists)
            for (let i = 0; list && i < list.length; ++i)
                if (list[i] && list[i].objectName === name)
                    return list[i]
        return find(win.contentItem, name)
    }

    // Types the text key by key: a validator refuses keys, so the field keeps the text only when it is accepted.
    function typeInto(field, text, accepted) {
        field.txtText = ""
        field.innerTextBox.forceActiveFocus()
        for (const ch of text)
            wizardCase.keyClick(ch)
        wizardCase.compare(field.txtText === text, accepted, "typed " + text + ", field holds " + field.txtText)
    }

    TestCase {
        id: wizardCase
        name: "SetupWizard"
        when: windowShown

        property var win: null

        function init() {
            validation.reset()
            globalSettings.setCommunicationType("file")
            const component = Qt.createComponent("qrc:/qml/main.qml")
            compare(component.status, Component.Ready, component.errorString())
            win = component.createObject(null)
            verify(win)
            win.show()
            tryCompare(win, "visible", true)
            tryCompare(win.currentPage, "objectName", "PrintersView.qml")
        }

        function cleanup() {
            win.popToFirst(false)
            win.destroy()
            win = null
            validation.reset()
        }

        function header() {
            return root.find(win.contentItem, "headerContext").text
        }

        function waitFor(pageName) {
            tryVerify(function() { return win.currentPageName === pageName && !win.selectionStack.busy }, 5000, pageName)
        }

        function test_wizardCountsItsStepsByCommunicationType_data() {
            return [{ tag: "file", type: "file", steps: 5 }, { tag: "server", type: "server", steps: 4 }]
        }

        function test_wizardCountsItsStepsByCommunicationType(data) {
            globalSettings.setCommunicationType(data.type)
            win.addPrinter()
            waitFor("GeneralSettings.qml")
            verify(header().indexOf("Pasul 1 din " + data.steps) >= 0, header())
            compare(win.headerButtons, ["next"])
            compare(root.find(win.currentPage, "fileTypeBox").visible, data.type === "file")
        }

        function test_nextIsRefusedWithTheCheckMessageUntilTheNameIsSet() {
            win.addPrinter()
            waitFor("GeneralSettings.qml")
            win.nextPageInSetup()
            verify(validation.hasError)
            verify(validation.errors.join("\n").indexOf("Vă rugăm introduceți numele imprimantei") >= 0, validation.errors.join("|"))
            compare(win.currentPageName, "GeneralSettings.qml")
            validation.reset()
            const name = root.find(win.currentPage, "nameField")
            name.txtText = "  Casa nouă  "
            name.orvaneEditingFinished()
            compare(printers.currentPrinter.name, "Casa nouă")
            win.nextPageInSetup()
            compare(validation.hasError, false, validation.errors.join("|"))
            waitFor("ConnectionSettings.qml")
            verify(header().indexOf("Pasul 2 din 5") >= 0, header())
            // A new printer starts without a link: the connection check refuses "Înainte".
            win.nextPageInSetup()
            verify(validation.hasError)
            compare(win.currentPageName, "ConnectionSettings.qml")
        }

        // A cashier types and goes on with the header's button at once, without leaving the field first.
        function test_typedNameIsTakenByTheFirstNext() {
            win.addPrinter()
            waitFor("GeneralSettings.qml")
            typeInto(root.find(win.currentPage, "nameField"), "Casa Flux", true)
            mouseClick(root.find(win.contentItem, "nextButton"))
            compare(validation.errors.join("|"), "")
            waitFor("ConnectionSettings.qml")
            compare(printers.currentPrinter.name, "Casa Flux")
        }

        function test_fileTypeChoiceSetsSeparatorAndExtension() {
            win.addPrinter()
            waitFor("GeneralSettings.qml")
            const box = root.find(win.currentPage, "fileTypeBox")
            compare(box.currentValue, "tallomer")
            compare(printers.currentPrinter.fileType, "tallomer", "the initial choice writes nothing")
            printers.currentPrinter.setFieldSeparator("|")
            compare(root.find(win.currentPage, "separatorField").txtText, "|")
            box.selectIndex(box.indexOfValue("fiscalNet"))
            compare(printers.currentPrinter.fileType, "fiscalNet")
            compare(printers.currentPrinter.fieldSeparator, "^")
            compare(printers.currentPrinter.fileExtension, "txt")
            tryCompare(root.find(win.currentPage, "separatorField"), "txtText", "^")
            box.selectIndex(box.indexOfValue("json"))
            compare(printers.currentPrinter.fileExtension, "json")
        }

        function test_maxCharactersValidator_data() {
            return [
                { tag: "three digits", text: "480", accepted: true },
                { tag: "two digits with zero", text: "05", accepted: true },
                { tag: "fourth digit", text: "1234", accepted: false },
                { tag: "leading zero and two more", text: "012", accepted: false },
                { tag: "empty", text: "", accepted: true }
            ]
        }

        function test_maxCharactersValidator(data) {
            win.addPrinter()
            waitFor("GeneralSettings.qml")
            root.typeInto(root.find(win.currentPage, "maxCharsField"), data.text, data.accepted)
        }

        function test_connectionPageFamilyDefaults() {
            win.addPrinter()
            waitFor("GeneralSettings.qml")
            win.pushPage("ConnectionSettings.qml")
            waitFor("ConnectionSettings.qml")
            const page = win.currentPage
            const family = root.find(page, "familyBox")
            family.selectIndex(1)
            compare(printers.currentPrinter.fiscalPrinterType, 1)
            compare(printers.currentPrinter.port, 3999)
            compare(page.connectionRows.map(function(r) { return r.text }), ["Serial", "Lan", "Bluetooth"])
            root.find(page, "connectionBox").selectIndex(1)
            compare(printers.currentPrinter.connectionType, 2)
            family.selectIndex(3)
            compare(printers.currentPrinter.fiscalPrinterType, 3)
            compare(printers.currentPrinter.port, 8000)
            compare(printers.currentPrinter.connectionType, 0)
            compare(root.find(page, "connectionBox").currentIndex, -1)
            compare(root.find(page, "operatorField").visible, false)
            compare(page.connectionRows.map(function(r) { return r.text }), ["Serial", "Lan"])
            family.selectIndex(2)
            compare(printers.currentPrinter.port, 8888)
            compare(root.find(page, "operatorPasswordField").visible, false)
            compare(page.connectionRows.map(function(r) { return r.text }), ["Serial", "Lan", "Usb"])
            // Choosing the family it already has changes nothing.
            printers.currentPrinter.setPort(9100)
            family.selectIndex(2)
            compare(printers.currentPrinter.port, 9100)
        }

        function test_connectionValidators_data() {
            return [
                { tag: "ip", field: "ipField", text: "192.168.1.20", accepted: true },
                { tag: "ip last group zero", field: "ipField", text: "192.168.1.0", accepted: false },
                { tag: "ip three nines", field: "ipField", text: "999.1.1.1", accepted: true },
                { tag: "ip first group zero", field: "ipField", text: "0.1.1.1", accepted: false },
                { tag: "port 65535", field: "portField", text: "65535", accepted: true },
                { tag: "port 65536", field: "portField", text: "65536", accepted: false },
                { tag: "port 0", field: "portField", text: "0", accepted: false },
                { tag: "port leading zero", field: "portField", text: "0800", accepted: false },
                { tag: "operator digits", field: "operatorField", text: "12", accepted: true },
                { tag: "operator letters", field: "operatorField", text: "1a", accepted: false }
            ]
        }

        function test_connectionValidators(data) {
            win.addPrinter()
            waitFor("GeneralSettings.qml")
            win.pushPage("ConnectionSettings.qml")
            waitFor("ConnectionSettings.qml")
            const page = win.currentPage
            root.find(page, "familyBox").selectIndex(3)
            root.find(page, "connectionBox").selectIndex(1)
            root.typeInto(root.find(page, data.field === "operatorField" ? "operatorPasswordField" : data.field), data.text, data.accepted)
        }

        function test_partnerWizardInstallsFixedTablesAndSavesToTheList() {
            win.addPrinter()
            waitFor("GeneralSettings.qml")
            const printer = printers.currentPrinter
            printer.setName("Partener nou")
            printer.setFiscalPrinterType(2)
            win.pushPage("FoldersSettings.qml")
            waitFor("FoldersSettings.qml")
            verify(printer.mainDirectory !== "", "the wizard proposes a main folder")
            win.requestPaymentMethodsAndAdvance()
            waitFor("PaymentMethodsSettings.qml")
            compare(printer.printerBusy, false, "no device read for Partner")
            verify(printer.payMethods.rowCount() > 0)
            compare(root.find(win.currentPage, "refreshButton").visible, false, "the wizard printer has no re-read")
            win.nextPageInSetup()
            waitFor("VatSettings.qml")
            verify(printer.vats.rowCount() > 0)
            compare(win.headerButtons, ["save"])
            verify(header().indexOf("Pasul 5 din 5") >= 0, header())
        }

        function test_deleteAsksFirstAndIsDisabledWhileBusy() {
            const card = root.find(win.currentPage, "printerCard_Bar Tremol")
            verify(card)
            win.currentPage.openSettings(card.printer.index)
            waitFor("SettingsMenu.qml")
            const del = root.find(win.contentItem, "deletePrinterButton")
            verify(del.visible)
            printers.currentPrinter.setPrinterBusy(true)
            compare(del.enabled, false)
            printers.currentPrinter.setPrinterBusy(false)
            verify(del.enabled)
            win.deleteFromHeader()
            const dialog = root.declaredIn(win, "setupFlow").deleteConfirmation
            verify(dialog)
            tryCompare(dialog, "opened", true)
            compare(dialog.message, "Ești sigur că vrei să ștergi această imprimantă?")
            dialog.close()
            compare(printers.rowCount(), 3)
        }

        function test_saveAndLeaveLeavesOnlyAfterASuccessfulSave() {
            const card = root.find(win.currentPage, "printerCard_Casă 1")
            win.currentPage.openSettings(card.printer.index)
            waitFor("SettingsMenu.qml")
            mouseClick(root.find(win.currentPage, "menu_GeneralSettings.qml"))
            waitFor("GeneralSettings.qml")
            const flow = root.declaredIn(win, "setupFlow")
            const name = root.find(win.currentPage, "nameField")
            name.txtText = "Bar Tremol"
            name.orvaneEditingFinished()
            compare(printers.currentPrinterCopy.name, "Bar Tremol")
            win.close()
            tryCompare(flow.unsavedConfigurationQuestion, "opened", true)
            verify(flow.unsavedConfigurationQuestion.saveVisible)
            flow.unsavedConfigurationQuestion.saveClicked()
            // The name is taken: the save fails, the page and the edit stay, the reason is shown.
            verify(validation.hasError)
            compare(win.currentPageName, "GeneralSettings.qml")
            compare(printers.currentPrinterCopy.name, "Bar Tremol")
            compare(flow.closeAfterSave, false)
            verify(win.visible)
            compare(root.printerNamed("Casă 1") !== null, true)
            validation.reset()
            name.txtText = "Casă 1 nouă"
            name.orvaneEditingFinished()
            flow.closeAfterSave = true
            verify(flow.saveFromHeader())
            tryCompare(win, "currentPageName", "PrintersView.qml")
            verify(root.printerNamed("Casă 1 nouă") !== null)
            // Closing the list without a tray asks the printers to finish; undo that for the next tests.
            printers.setAppAboutToClose(false)
            root.printerNamed("Casă 1 nouă").setName("Casă 1")
        }

        function test_settingsMenuListsTheSectionsOfTheMode_data() {
            return [{ tag: "file", type: "file", count: 5 }, { tag: "server", type: "server", count: 4 }]
        }

        function test_settingsMenuListsTheSectionsOfTheMode(data) {
            globalSettings.setCommunicationType(data.type)
            const card = root.find(win.currentPage, "printerCard_Casă 1")
            win.currentPage.openSettings(card.printer.index)
            waitFor("SettingsMenu.qml")
            compare(win.currentPage.entries.length, data.count)
            compare(win.currentPage.entries[0].description,
                    data.type === "file" ? "Identificare, format fișier și opțiuni de tipărire" : "Identificare și opțiuni de tipărire")
            mouseClick(root.find(win.currentPage, "menu_VatSettings.qml"))
            waitFor("VatSettings.qml")
            verify(printers.currentPrinterCopy !== null, "a section edits the printer's copy")
            compare(win.headerButtons, ["save"])
            win.headerBack()
            waitFor("SettingsMenu.qml")
        }
    }

    function rowNamed(table, name) {
        for (let i = 0; i < table.rowCount; ++i) {
            const row = find(table, "mappingRow" + i)
            if (row && row.entryName === name)
                return row
        }
        return null
    }

    TestCase {
        name: "MappingTable"
        when: windowShown

        property var table: null

        function printerWithTables() {
            return root.printerNamed("Casă 1")
        }

        function create(printer, payment) {
            const component = Qt.createComponent("qrc:/qml/Controls/IntegrationMappingTable.qml")
            compare(component.status, Component.Ready, component.errorString())
            table = component.createObject(root, { width: 900, height: 400, editedPrinter: printer, paymentMode: payment })
            verify(table)
            tryVerify(function() { return printer ? table.rowCount > 0 : true })
        }

        function cleanup() {
            if (table)
                table.destroy()
            table = null
        }

        function test_noPrinterShowsTheEmptyText() {
            create(null, false)
            verify(root.find(table, "mappingEmpty").visible)
        }

        function test_vatValueGoesToTheRowWhateverItsCode() {
            const printer = printerWithTables()
            create(printer, false)
            const row = root.find(table, "mappingRow2")
            compare(root.find(row, "entryCode").text, "C")
            const field = root.find(row, "valueField")
            field.txtText = "5.5"
            field.orvaneEditingFinished()
            compare(printer.vats.data(printer.vats.index(2, 0), Qt.UserRole + 3), "5.5")
            // A disabled group is shown as inactive and cannot be edited.
            const disabled = root.find(table, "mappingRow1")
            compare(root.find(disabled, "valueField").enabled, false)
            compare(root.find(disabled, "entryState").text, "Inactivă")
            field.txtText = "5"
            field.orvaneEditingFinished()
        }

        function test_forbiddenPaymentMethodCannotBeEditedNorChosen() {
            const printer = printerWithTables()
            printer.setUseImplicitPaymentMethod(true)
            create(printer, true)
            verify(table.showDefault)
            const cash = root.rowNamed(table, "Numerar")
            compare(table.selectedDefault, Number(cash.entryIndex))
            const card = root.rowNamed(table, "Card")
            compare(root.find(card, "valueField").enabled, false)
            compare(root.find(card, "defaultMark").enabled, false)
            const tickets = root.rowNamed(table, "Tichete")
            mouseClick(root.find(tickets, "defaultMark"))
            compare(table.selectedDefault, Number(tickets.entryIndex))
            compare(printer.payMethods.getIndexOfImplicitPaymentMethod(), Number(tickets.entryIndex))
            verify(root.find(tickets, "defaultMark").checked)
            compare(root.find(cash, "defaultMark").checked, false)
            printer.payMethods.makeImplicitPaymentMethod(Number(cash.entryIndex))
            printer.setUseImplicitPaymentMethod(false)
            compare(table.showDefault, false)
            compare(root.find(table, "mappingHeading").visible, true)
            printer.setUseImplicitPaymentMethod(true)
        }

        function test_narrowTableDropsTheHeading() {
            create(printerWithTables(), true)
            table.width = 500
            verify(table.compactLayout)
            compare(root.find(table, "mappingHeading").visible, false)
            compare(root.find(table, "mappingRow0").height, table.showDefault ? 148 : 116)
            const first = root.find(table, "mappingRow0")
            compare(root.find(first, "entryCode").text, "Cod: " + first.entryIndex)
        }
    }
}
