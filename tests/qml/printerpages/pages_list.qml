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

    TestCase {
        name: "PrinterList"
        when: windowShown

        property var page: null

        function init() {
            printerFilter.searchText = ""
            printerFilter.statusFilter = 0
            globalSettings.setCommunicationType("file")
            globalSettings.setPrinterListCompactView(false)
            for (const n of ["Casă 1", "Depozit Partener", "Bar Tremol"]) {
                const p = root.printerNamed(n)
                p.setErrors([])
                p.setHasErrors(false)
                p.setWarnings([])
                p.setHasWarnings(false)
                pageTest.setPaperRecoveryPending(p, false)
            }
            page = stack.push("qrc:/qml/PrintersView.qml")
            verify(page)
            tryCompare(stack, "busy", false)
        }

        function cleanup() {
            stack.clear()
            page = null
        }

        function cardAt(i) {
            const name = ["Casă 1", "Depozit Partener", "Bar Tremol"][i]
            tryVerify(function() { return root.find(page, "printerCard_" + name) !== null })
            return root.find(page, "printerCard_" + name)
        }

        function test_filterBarSearchFoldsDiacriticsAndCounts() {
            const bar = root.find(page, "filterBar")
            verify(bar.visible)
            const search = root.find(page, "searchField")
            search.txtText = "  casa   1 "
            compare(printerFilter.searchText, "  casa   1 ")
            compare(printerFilter.count, 1)
            compare(root.find(page, "resultCount").text, "1 rezultate")
            search.txtText = "192.168"
            compare(printerFilter.count, 1)
            search.txtText = "nimic"
            compare(printerFilter.count, 0)
            const empty = root.find(page, "emptyLabel")
            verify(empty.visible)
            compare(empty.text, "Nicio imprimantă găsită. Modifică termenul de căutare.")
        }

        function test_statusButtonsSetTheFilterAndShowTheChosenOne() {
            const errors = root.find(page, "filterButton1")
            mouseClick(errors)
            compare(printerFilter.statusFilter, 1)
            compare(errors.variant, "primary")
            compare(root.find(page, "filterButton0").variant, "outlined")
            // No printer has errors: the grid says that none was added, whatever the filter.
            compare(printerFilter.count, 0)
            compare(root.find(page, "emptyLabel").text, "Nu există imprimante adăugate.")
            const tremol = root.printerNamed("Bar Tremol")
            tremol.setErrors(["Eroare de comunicare"])
            tremol.setHasErrors(true)
            tryCompare(printerFilter, "count", 1)
            mouseClick(root.find(page, "filterButton2"))
            compare(printerFilter.count, 0)
            mouseClick(root.find(page, "filterButton0"))
            compare(printerFilter.count, 3)
        }

        function test_cardShowsStateInBorderBadgeAndStatusLine() {
            const partner = root.printerNamed("Depozit Partener")
            pageTest.setPaperRecoveryPending(partner, true)
            const cards = []
            for (let i = 0; i < 3; ++i)
                cards.push(cardAt(i))
            const card = cards.filter(function(c) { return c && c.printer === partner })[0]
            verify(card)
            tryCompare(card, "waitingPaper", true)
            compare(root.find(card, "cardStatus").text, "Așteaptă hârtie — reluare în siguranță")
            verify(root.find(card, "cardBadge").visible)
            verify(page.badgeTooltip(card.model, partner).indexOf("Hârtia lipsește.") === 0)
            compare(card.cardHasErrors, false)

            partner.setErrors(["Capac deschis"])
            partner.setHasErrors(true)
            tryCompare(card, "cardHasErrors", true)
            compare(page.badgeTooltip(card.model, partner).split("\n")[0], "Capac deschis")
            partner.setStatusRequestBusy(true)
            tryCompare(card, "checking", true)
            verify(root.find(card, "cardActivity").running)
            partner.setStatusRequestBusy(false)
        }

        function test_helpActionOnlyInFileModeAndViewToggle() {
            const card = cardAt(0)
            verify(root.find(card, "helpAction").visible)
            globalSettings.setCommunicationType("server")
            tryVerify(function() {
                const help = root.find(root.find(page, "printerCard_Casă 1"), "helpAction")
                return help !== null && !help.visible
            })
            const toggle = root.find(page, "viewToggle")
            compare(toggle.tooltip, "Afișează listă compactă")
            mouseClick(toggle)
            verify(globalSettings.printerListCompactView)
            compare(toggle.tooltip, "Afișează carduri")
            compare(root.find(page, "printerGrid").cellHeight, 88)
            globalSettings.setCommunicationType("file")
        }

        function test_clickingACardOpensItsStatusPage() {
            const card = cardAt(1)
            const printer = card.printer
            mouseClick(root.find(card, "printerPart"), 40, 40)
            tryCompare(stack, "busy", false)
            compare(printers.currentPrinter, printer)
            verify(printer.isStatusViewed)
            compare(stack.currentItem.objectName, "StatusPrinter.qml")
            printer.setIsStatusViewed(false)
        }

        function test_settingsActionMarksThePrinterEdited() {
            const card = cardAt(2)
            const printer = card.printer
            mouseClick(root.find(card, "settingsAction"))
            tryCompare(stack, "busy", false)
            compare(printers.currentPrinter, printer)
            verify(printer.isEdited)
            compare(stack.currentItem.objectName, "SettingsMenu.qml")
            printer.setIsEdited(false)
        }
    }
}
