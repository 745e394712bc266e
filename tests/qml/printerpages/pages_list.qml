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
            compare(root.find(page, "resultCount").text, "1 rezultat")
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
            // No printer has errors: the grid says so, not that no printer was added.
            compare(printerFilter.count, 0)
            const empty = root.find(page, "emptyLabel")
            verify(empty.visible)
            compare(empty.text, "Nicio imprimantă nu are erori.")
            compare(root.find(page, "resultCount").text, "0 rezultate")
            const tremol = root.printerNamed("Bar Tremol")
            tremol.setErrors(["Eroare de comunicare"])
            tremol.setHasErrors(true)
            tryCompare(printerFilter, "count", 1)
            verify(!empty.visible)
            mouseClick(root.find(page, "filterButton2"))
            compare(printerFilter.count, 0)
            compare(empty.text, "Nicio imprimantă nu are avertizări.")
            // A search that matches nothing is told apart from a filter that matches nothing.
            root.find(page, "searchField").txtText = "nimic"
            compare(empty.text, "Nicio imprimantă cu avertizări nu corespunde căutării.")
            mouseClick(root.find(page, "filterButton0"))
            compare(empty.text, "Nicio imprimantă găsită. Modifică termenul de căutare.")
            // The search finds the printer and the filter hides it: the text does not blame the search alone.
            root.find(page, "searchField").txtText = "Casă"
            mouseClick(errors)
            compare(printerFilter.count, 0)
            verify(empty.visible)
            compare(empty.text, "Nicio imprimantă cu erori nu corespunde căutării.")
            root.find(page, "searchField").txtText = ""
            mouseClick(root.find(page, "filterButton0"))
            compare(printerFilter.count, 3)
            compare(root.find(page, "resultCount").text, "3 rezultate")
        }

        // The page's own wording for a list without printers.
        function test_emptyListAndCountWording_data() {
            return [
                { tag: "no printers", search: "", filter: 1, printers: 0, text: "Nu există imprimante adăugate." },
                { tag: "no printers, all", search: "", filter: 0, printers: 0, text: "Nu există imprimante adăugate." },
                { tag: "errors", search: "", filter: 1, printers: 2, text: "Nicio imprimantă nu are erori." },
                { tag: "warnings", search: "  ", filter: 2, printers: 2, text: "Nicio imprimantă nu are avertizări." },
                { tag: "search", search: "x", filter: 0, printers: 2, text: "Nicio imprimantă găsită. Modifică termenul de căutare." },
                { tag: "search and errors", search: "x", filter: 1, printers: 2, text: "Nicio imprimantă cu erori nu corespunde căutării." },
                { tag: "search and warnings", search: "x", filter: 2, printers: 2, text: "Nicio imprimantă cu avertizări nu corespunde căutării." }
            ]
        }

        function test_emptyListAndCountWording(data) {
            compare(page.emptyText(data.search, data.filter, data.printers), data.text)
        }

        // The page's own wording for numbers of results.
        function test_countWording() {
            const counts = [[0, "0 rezultate"], [1, "1 rezultat"], [2, "2 rezultate"], [19, "19 rezultate"],
                            [20, "20 de rezultate"], [101, "101 rezultate"], [120, "120 de rezultate"]]
            for (const [n, text] of counts)
                compare(page.countText(n), text)
        }

        function test_compactBadgeLeavesTheButtonsFree_data() {
            return [{ tag: "file mode", type: "file" }, { tag: "server mode", type: "server" }]
        }

        function test_compactBadgeLeavesTheButtonsFree(data) {
            globalSettings.setCommunicationType(data.type)
            globalSettings.setPrinterListCompactView(true)
            const tremol = root.printerNamed("Bar Tremol")
            tremol.setErrors(["Eroare de comunicare"])
            tremol.setHasErrors(true)
            tryVerify(function() {
                const c = root.find(page, "printerCard_Bar Tremol")
                const help = c ? root.find(c, "helpAction") : null
                return c !== null && c.cardHasErrors && c.height === 88 && help.visible === (data.type === "file")
            })
            wait(50)
            const card = root.find(page, "printerCard_Bar Tremol")
            const badge = root.find(card, "cardBadge")
            verify(badge.visible)
            const b = badge.mapToItem(card, 0, 0, badge.width, badge.height)
            for (const name of ["settingsAction", "auditAction", "helpAction"]) {
                const button = root.find(card, name)
                if (!button.visible)
                    continue
                const r = button.mapToItem(card, 0, 0, button.width, button.height)
                const overlaps = b.x < r.x + r.width && r.x < b.x + b.width && b.y < r.y + r.height && r.y < b.y + b.height
                verify(!overlaps, name + " " + JSON.stringify(r) + " badge " + JSON.stringify(b))
            }
            // The badge keeps clear of the name and the status line too.
            const name = root.find(card, "cardName")
            const n = name.mapToItem(card, 0, 0, name.width, name.height)
            verify(n.x + n.width <= b.x, JSON.stringify(n) + " badge " + JSON.stringify(b))
            const settings = root.find(card, "settingsAction")
            mouseClick(settings)
            tryCompare(stack, "busy", false)
            compare(stack.currentItem.objectName, "SettingsMenu.qml")
            printers.currentPrinter.setIsEdited(false)
            globalSettings.setCommunicationType("file")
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
