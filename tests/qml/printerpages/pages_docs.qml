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
        name: "FileFormatHelp"
        when: windowShown

        property var page: null

        function init() {
            globalSettings.setCommunicationType("file")
            const printer = root.printerNamed("Casă 1")
            page = stack.push("qrc:/qml/FileFormatDocs.qml", { initialPrinterUuid: printer.uuid,
                                                               initialPrinterName: printer.name,
                                                               initialFileType: printer.fileType })
            verify(page)
            tryCompare(stack, "busy", false)
        }

        function cleanup() {
            stack.clear()
            page = null
        }

        function test_examplesOfTheFormatAreGroupedAndShownAdapted() {
            compare(page.title, "Ajutor fișiere · Casă 1")
            compare(page.formatName, "Tallomer")
            verify(page.categoryOptions.length >= 3)
            compare(page.categoryOptions[0].text, page.allExampleOptions[0].category)
            const examples = root.find(page, "exampleBox")
            compare(examples.currentIndex, 0)
            console.log("EX", JSON.stringify(page.allExampleOptions[0]), examples.currentValue, page.viewerText.length, JSON.stringify(page.selectedExample))
            verify(page.viewerText.length > 0)
            compare(root.find(page, "countBadge").children[0].text, page.exampleOptions.length + " teste")
            verify(root.find(page, "runButton").enabled)
            compare(examples.showSearch, page.exampleOptions.length > 7)
            // How to hand an order over without it being read half written.
            const note = root.find(page, "writingNote").text
            verify(note.indexOf("dintr-o dată") >= 0 && note.indexOf("redenumiți-l") >= 0, note)
        }

        function test_refusedRunShowsAnErrorResult() {
            mouseClick(root.find(page, "runButton"))
            // Here the printer has no connection: the runner refuses at once with its reason.
            tryCompare(page, "testBusy", false)
            compare(page.resultState, 3)
            compare(page.resultText, "Erori:\n• Conexiunea imprimantei nu este disponibilă.")
            // Picking another example clears the result.
            root.find(page, "exampleBox").selectIndex(1)
            compare(page.resultState, 0)
            compare(page.resultText, "")
        }

        function test_outcomeTextAndOtherPrintersOutcomes() {
            page.testBusy = true
            printers.fileExampleTestFinished("uuid-3", true, [], [], [])
            verify(page.testBusy, "another printer's outcome changes nothing")
            printers.fileExampleTestFinished(page.initialPrinterUuid, true, [], ["Hârtie pe terminate"], ["Bon 12"])
            compare(page.testBusy, false)
            compare(page.resultState, 2)
            compare(page.resultText, "Avertizări:\n• Hârtie pe terminate\n\nInformații:\n• Bon 12")
            printers.fileExampleTestFinished(page.initialPrinterUuid, true, [], [], [])
            compare(page.resultState, 1)
            compare(page.resultText, "Operația s-a încheiat fără mesaje suplimentare.")
        }

        function test_serverModeDisablesTheRun() {
            const run = root.find(page, "runButton")
            verify(run.enabled)
            compare(run.tooltip, "Adaugă testul în coada acestei imprimante")
            globalSettings.setCommunicationType("server")
            compare(run.enabled, false)
            compare(run.tooltip, "Activează modul Fișiere din Setările driverului")
            globalSettings.setCommunicationType("file")
        }

        function test_unknownPrinterShowsNoExamples() {
            stack.clear()
            page = stack.push("qrc:/qml/FileFormatDocs.qml", { initialPrinterUuid: "nu-exista", initialPrinterName: "X",
                                                               initialFileType: "tallomer" })
            tryCompare(stack, "busy", false)
            compare(page.categoryOptions.length, 0)
            compare(page.viewerText, "")
            compare(root.find(page, "runButton").enabled, false)
            compare(root.find(page, "exampleViewer").placeholderText, "Nu există exemple pentru formatul selectat.")
        }
    }
}
