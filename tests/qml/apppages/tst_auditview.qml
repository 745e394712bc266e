import QtQuick
import QtTest

Item {
    id: root
    width: 1100
    height: 800

    TestCase {
        id: testCase
        name: "AuditView"
        width: 1100
        height: 800
        when: windowShown

        property bool recorded: false

        Component {
            id: viewComponent
            Loader {
                property string uuid: ""
                property string printerName: ""
                width: 1100
                height: 800
                Component.onCompleted: setSource("qrc:/qml/AuditView.qml", { initialPrinterUuid: uuid, initialPrinterName: printerName })
            }
        }

        function record(printerName, action, status, extra) {
            const event = { category: "order", origin: "http", action: action, status: status,
                            summary: "Rezumat " + action, endpoint: "/print",
                            request_json: '{"printerName":"' + printerName + '","data":{"type":"X"}}' }
            if (printerName !== "") {
                event.printer_name = printerName
                event.printer_uuid = "uuid-" + printerName.toLowerCase().replace(" ", "-")
            }
            for (const k in (extra || {}))
                event[k] = extra[k]
            pageSupport.recordAudit(event)
        }

        function initTestCase() {
            if (typeof pageSupport === "undefined")
                skip("needs the services of tst_apppages")
            record("Casa 1", "pagesa.print.casa", "success", { response_json: '{"code":"ok","docNumber":7}' })
            record("Partner LAN", "pagesa.print.partner", "error")
            record("", "pagesa.app.event", "warning", { details_json: '{"why":"fara imprimanta"}' })
            verify(pageSupport.waitStored())
        }

        function init() {
            if (typeof pageSupport === "undefined")
                skip("needs the services of tst_apppages")
        }

        function openView(uuid, printerName) {
            const loader = createTemporaryObject(viewComponent, root, { uuid: uuid || "", printerName: printerName || "" })
            tryVerify(function() { return loader.item && loader.item.content }, 5000)
            const view = loader.item
            tryVerify(function() { return !view.showPageLoader }, 5000)
            return view
        }

        function rowsWith(content, prefix) {
            const list = content.eventList
            let n = 0
            for (let i = 0; i < auditService.rowCount(); ++i) {
                const action = String(auditService.data(auditService.index(i, 0), 267) || "")
                if (action.indexOf(prefix) === 0)
                    ++n
            }
            return n
        }

        function findRow(action) {
            for (let i = 0; i < auditService.rowCount(); ++i) {
                const idx = auditService.index(i, 0)
                const row = {}
                const names = ["event_id", "timestamp_utc", "correlation_id", "printer_uuid", "printer_name", "operation_id",
                               "request_id", "origin", "category", "action", "status", "summary", "duration_ms", "endpoint", "event_hash"]
                const roles = [257, 258, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 276]
                for (let r = 0; r < names.length; ++r)
                    row[names[r]] = auditService.data(idx, roles[r])
                if (row.action === action)
                    return row
            }
            return null
        }

        function test_allPrintersAndTheLoader() {
            const view = openView()
            compare(view.title, "Audit operații")
            verify(auditService.live)
            const content = view.content
            verify(content.filtersReady)
            compare(rowsWith(content, "pagesa."), 3)
            compare(content.visiblePrinterOptions[0].text, "Toate imprimantele")
            verify(content.visiblePrinterOptions.length >= 5)
            content.printerFilterText = "  LAN "
            compare(content.visiblePrinterOptions.length, 1)
            compare(content.visiblePrinterOptions[0].value, "uuid-partner-lan")

            // Every filter change shows the loader again until its result is in.
            content.applyFilters()
            verify(view.showPageLoader)
            tryVerify(function() { return !view.showPageLoader }, 5000)
        }

        function test_scopedToOnePrinter() {
            const view = openView("uuid-casa-1", "Casa 1")
            compare(view.title, "Audit · Casa 1")
            const content = view.content
            verify(content.printerScoped)
            compare(rowsWith(content, "pagesa."), 1)
            verify(findRow("pagesa.print.casa"))
            content.filterPopup.open()
            verify(!findChild(content.filterPopup.contentItem, "printerList").visible)
            verify(!findChild(content.filterPopup.contentItem, "printerSearch").visible)
            content.filterPopup.close()
        }

        function test_searchDebounceAndEnter() {
            const view = openView()
            const content = view.content
            let requests = 0
            content.loadingRequested.connect(function() { ++requests })
            content.searchField.txtText = "pagesa.print.partner"
            verify(content.searchTimer.running)
            compare(requests, 0)
            tryCompare(content.searchTimer, "running", false, 2000)
            compare(requests, 1)
            tryVerify(function() { return !auditService.loading }, 5000)
            compare(rowsWith(content, "pagesa."), 1)

            content.searchField.txtText = "pagesa."
            verify(content.searchTimer.running)
            content.searchField.orvaneEditingFinished()
            verify(!content.searchTimer.running)
            compare(requests, 2)
            wait(300)
            compare(requests, 2)
            tryVerify(function() { return !auditService.loading }, 5000)
            compare(rowsWith(content, "pagesa."), 3)
        }

        function test_detailsOfTheSelectedEvent() {
            const view = openView()
            const content = view.content
            const casa = findRow("pagesa.print.casa")
            const app = findRow("pagesa.app.event")
            verify(casa && app)
            // A second selection while the first loads shows only the second one's details.
            content.selectEvent(casa)
            content.selectEvent(app)
            tryVerify(function() { return !auditService.detailsLoading && content.detailValue("details_json") !== "" }, 5000)
            compare(Number(auditService.selectedDetails.event_id), Number(app.event_id))
            verify(!findChild(content, "detail_response_json").enabled)
            verify(findChild(content, "detail_details_json").enabled)
            content.showDetail("response_json")
            verify(!content.detailPopup.opened)
            content.showDetail("details_json")
            tryVerify(function() { return content.detailPopup.opened }, 2000)
            verify(!findChild(content.detailPopup.contentItem, "detailPrinterLine").visible)
            const shown = findChild(content.detailPopup.contentItem, "detailText").text
            compare(shown, auditService.prettyJson('{"why":"fara imprimanta"}'))
            verify(shown.indexOf("\n") > 0)
            pageSupport.clearClipboard()
            findChild(content.detailPopup.contentItem, "copyButton").clicked()
            compare(pageSupport.clipboardText(), shown)
            content.detailPopup.close()

            content.selectEvent(casa)
            tryVerify(function() { return content.detailValue("response_json") !== "" }, 5000)
            content.showDetail("response_json")
            tryVerify(function() { return content.detailPopup.opened }, 2000)
            const line = findChild(content.detailPopup.contentItem, "detailPrinterLine")
            verify(line.visible)
            compare(line.text, "Casa 1 · ID uuid-casa-1")
            content.detailPopup.close()
        }

        // The popups are opened by a click on the page, as the cashier opens them, then closed from the keyboard.
        function test_escapeClosesThePopups_data() {
            return [{ tag: "details" }, { tag: "filters" }]
        }

        function test_escapeClosesThePopups(data) {
            const view = openView()
            const content = view.content
            let popup = content.filterPopup
            if (data.tag === "details") {
                content.selectEvent(findRow("pagesa.app.event"))
                tryVerify(function() { return !auditService.detailsLoading && content.detailValue("details_json") !== "" }, 5000)
                popup = content.detailPopup
                mouseClick(findChild(content, "detail_details_json"))
            } else {
                mouseClick(findChild(content, "filterButton"))
            }
            tryVerify(function() { return popup.opened }, 2000)
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return !popup.visible }, 2000)
        }

        function test_todayAloneDoesNotReload() {
            const view = openView()
            const content = view.content
            let requests = 0
            content.loadingRequested.connect(function() { ++requests })
            content.selectedPrinterUuid = "uuid-casa-1"
            content.selectedPrinterName = "Casa 1"
            content.filterPopup.open()
            findChild(content.filterPopup.contentItem, "todayButton").clicked()
            compare(content.selectedPrinterUuid, "")
            compare(content.selectedPrinterName, "Toate imprimantele")
            compare(requests, 0)
            findChild(content.filterPopup.contentItem, "applyButton").clicked()
            compare(requests, 1)
            verify(!content.filterPopup.opened)
        }

        function test_liveRefreshOnlyWhileOpen() {
            const view = openView()
            const content = view.content
            record("Casa 1", "audit.live.check", "success")
            tryVerify(function() { return findRow("audit.live.check") !== null }, 5000)
            compare(String(auditService.data(auditService.index(0, 0), 267)), "audit.live.check")
        }

        function test_leavingStopsLiveRefresh() {
            const loader = createTemporaryObject(viewComponent, root)
            tryVerify(function() { return loader.item && loader.item.content }, 5000)
            verify(auditService.live)
            loader.source = ""
            verify(!auditService.live)
        }
    }
}
