import QtQuick
import QtQuick.Controls
import QtTest

Item {
    id: root

    SignalSpy { id: doneSpy; target: printers; signalName: "allPrintersDonePrinting" }

    function findIn(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i) {
            const found = findIn(kids[i], name)
            if (found)
                return found
        }
        return null
    }

    function findDeclared(win, name) {
        const lists = [win.contentData, win.data, win.contentItem.data]
        for (const list of lists) {
            for (let i = 0; list && i < list.length; ++i) {
                if (list[i] && list[i].objectName === name)
                    return list[i]
            }
        }
        return findIn(win.contentItem, name)
    }

    TestCase {
        name: "MainWindow"

        property var win: null

        function init() {
            printers.reset()
            doneSpy.clear()
            globalSettings.setCommunicationType("file")
            const component = Qt.createComponent("qrc:/qml/main.qml")
            compare(component.status, Component.Ready, component.errorString())
            win = component.createObject(null)
            verify(win)
            win.show()
            tryCompare(win, "visible", true)
        }

        function cleanup() {
            printers.reset()
            win.destroy()
            win = null
        }

        function test_closingWithoutTrayWaitsForPrintingToEnd() {
            printers.printing = 1
            win.close()
            verify(win.visible, "the window closed while a printer was printing")
            verify(printers.appAboutToClose)
            compare(doneSpy.count, 0)
            const notice = findDeclared(win, "closingNotice")
            tryCompare(notice, "opened", true)
            printers.printing = 0
            compare(doneSpy.count, 1)
        }

        function test_closingWithoutTrayWhenNothingPrintsEndsAtOnce() {
            win.close()
            verify(printers.appAboutToClose)
            compare(doneSpy.count, 1)
        }

        // The tray's close entry is chosen while the window is hidden in the tray.
        function test_closeFromTheTrayWhilePrintingShowsTheNoticeWithTheWindow() {
            win.hide()
            tryCompare(win, "visible", false)
            printers.printing = 1
            printers.setAppAboutToClose(true)
            compare(doneSpy.count, 0)
            tryCompare(win, "visible", true)
            tryCompare(findDeclared(win, "closingNotice"), "opened", true)
            printers.printing = 0
            compare(doneSpy.count, 1)
        }

        function test_closeFromTheTrayWithNothingPrintingLeavesTheWindowHidden() {
            win.hide()
            tryCompare(win, "visible", false)
            printers.setAppAboutToClose(true)
            compare(doneSpy.count, 1)
            // The program ends here; the next turns of the event loop must not bring the window up first.
            wait(50)
            verify(!win.visible)
        }

        function test_closingNoticeFollowsTheFlag() {
            const notice = findDeclared(win, "closingNotice")
            printers.printing = 2
            printers.setAppAboutToClose(true)
            tryCompare(notice, "opened", true)
            printers.reset()
            tryCompare(notice, "visible", false)
        }

        function test_headerOfTheFirstPage() {
            const stack = win.selectionStack
            compare(stack.depth, 1)
            compare(stack.currentItem.objectName, "PrintersView.qml")
            verify(findIn(win.contentItem, "settingsButton").visible)
            verify(!findIn(win.contentItem, "backButton").visible)
            verify(findIn(win.contentItem, "auditButton").visible)
            verify(findIn(win.contentItem, "addPrinterButton").visible)
            verify(!findIn(win.contentItem, "documentationButton").visible)
            globalSettings.setCommunicationType("server")
            verify(findIn(win.contentItem, "documentationButton").visible)
            compare(win.headerContextText(), "Status imprimante")
            compare(findIn(win.contentItem, "copyrightText").text, "© 2026 Orvane")
            compare(win.title, "Tallomer 3.5")
        }

        function test_pagesArePushedByNameAndBackPops() {
            const stack = win.selectionStack
            mouseClick(findIn(win.contentItem, "auditButton"))
            tryCompare(stack, "busy", false)
            compare(stack.depth, 2)
            compare(stack.currentItem.objectName, "AuditView.qml")
            verify(findIn(win.contentItem, "backButton").visible)
            verify(!findIn(win.contentItem, "auditButton").visible)
            verify(!findIn(win.contentItem, "addPrinterButton").visible)
            mouseClick(findIn(win.contentItem, "backButton"))
            tryCompare(stack, "depth", 1)
            tryCompare(stack, "busy", false)
            compare(stack.currentItem.objectName, "PrintersView.qml")
        }

        function test_themeFollowsTheSetting() {
            globalSettings.setThemeName("dark")
            compare(themeManager.currentTheme, "dark")
            const header = findIn(win.contentItem, "headerBar")
            compare(header.gradient.stops[0].color, Qt.color("#0D4F80"))
            globalSettings.setThemeName("light")
            compare(header.gradient.stops[0].color, Qt.color("#334155"))
            globalSettings.setThemeName("blue")
        }

        function test_validationErrorOpensTheDialogOffThePrinterList() {
            const dialog = findDeclared(win, "validationDialog")
            win.pushPage("AuditView.qml")
            tryCompare(win.selectionStack, "busy", false)
            validation.addError("Portul serial nu poate fi deschis.", "", true)
            validation.setHasError(true)
            tryCompare(dialog, "opened", true)
            compare(dialog.message, validation.errors.join("\n"))
            validation.reset()
            dialog.close()
            tryCompare(dialog, "visible", false)
        }

        // A failed save on the settings page, then the way back to the list while the dialog is up.
        function test_failedSaveDialogDoesNotStayEmpty() {
            const dialog = findDeclared(win, "validationDialog")
            globalSettings.setCommunicationType("server")
            win.pushPage("AppSettings.qml")
            tryCompare(win.selectionStack, "busy", false)
            compare(win.currentPageName, "AppSettings.qml")
            findIn(win.currentPage, "portField").txtText = ""
            win.saveFromHeader()
            tryCompare(dialog, "opened", true)
            compare(dialog.message, ": Portul nu poate fi gol")
            win.popToFirst(false)
            tryCompare(win, "currentPageName", "PrintersView.qml")
            compare(validation.errors.length, 0)
            tryCompare(dialog, "visible", false)
            globalSettings.setCommunicationType("file")
        }

        function test_setupPagesOfANewPrinter() {
            mouseClick(findIn(win.contentItem, "addPrinterButton"))
            tryCompare(win.selectionStack, "busy", false)
            compare(win.currentPageName, "GeneralSettings.qml")
            compare(win.headerContextText(), "Setări generale • Imprimanta noua • Pasul 1 din 5")
            verify(findIn(win.contentItem, "nextButton").visible)
            verify(!findIn(win.contentItem, "saveButton").visible)
            compare(findIn(win.contentItem, "unsavedBadge").visible, true)
            compare(win.currentPage.headerData, ["next"])

            win.pushPage("FoldersSettings.qml")
            tryCompare(win.selectionStack, "busy", false)
            compare(printers.currentPrinter.defaultFolderRequests, 1)
            win.pushPage("VatSettings.qml")
            tryCompare(win.selectionStack, "busy", false)
            compare(win.headerContextText(), "Cote TVA • Imprimanta noua • Pasul 5 din 5")
            verify(findIn(win.contentItem, "saveButton").visible)
            verify(!findIn(win.contentItem, "nextButton").visible)

            // A busy printer disables the header's save and next buttons.
            printers.currentPrinter.printerBusy = true
            verify(!findIn(win.contentItem, "saveButton").enabled)
            printers.currentPrinter.printerBusy = false
            verify(findIn(win.contentItem, "saveButton").enabled)

            // Closing on a setup page keeps the window and does not ask the printers to stop.
            win.close()
            verify(win.visible)
            verify(!printers.appAboutToClose)
        }

        function test_savedPrinterInItsSettingsMenu() {
            printers.makeCurrent("Casa 2", 3)
            win.pushPage("SettingsMenu.qml")
            tryCompare(win.selectionStack, "busy", false)
            compare(win.headerContextText(), "Meniu setări • Casa 2")
            verify(findIn(win.contentItem, "deletePrinterButton").visible)
            verify(!findIn(win.contentItem, "unsavedBadge").visible)
            win.pushPage("ConnectionSettings.qml")
            tryCompare(win.selectionStack, "busy", false)
            compare(win.headerContextText(), "Setări conexiune • Casa 2")
            verify(findIn(win.contentItem, "saveButton").visible)
            verify(!findIn(win.contentItem, "nextButton").visible)
        }

        function test_validationErrorOnThePrinterListOpensNoDialog() {
            const dialog = findDeclared(win, "validationDialog")
            validation.addError("Imprimanta nu răspunde.", "", true)
            validation.setHasError(true)
            wait(50)
            verify(!dialog.visible)
            validation.reset()
        }
    }
}
