import QtQuick
import QtTest

Item {
    id: root
    width: 1100
    height: 900

    TestCase {
        id: testCase
        name: "TallomerApiDocs"
        width: 1100
        height: 900
        when: windowShown

        // The pages read the services that tst_apppages publishes; other runners of this folder skip them.
        function initTestCase() {
            if (typeof pageSupport === "undefined")
                skip("needs the services of tst_apppages")
        }

        Component {
            id: pageComponent
            Loader { width: 1100; height: 900; source: "qrc:/qml/TallomerApiDocs.qml" }
        }

        function createPage() {
            const loader = createTemporaryObject(pageComponent, root)
            tryVerify(function() { return loader.status === Loader.Ready }, 5000)
            return loader.item
        }

        function init() {
            if (typeof pageSupport === "undefined")
                skip("needs the services of tst_apppages")
            globalSettings.setCommunicationType("server", true)
            globalSettings.setAndroidHttpEnabled(true)
            apiDocumentationController.clear()
        }

        function test_exampleCountsPerFamily_data() {
            return [
                { tag: "Datecs", printer: "Casa 1", count: 33 },
                { tag: "Partner on serial", printer: "Partner Serial", count: 31 },
                { tag: "Partner on the network", printer: "Partner LAN", count: 27 },
                { tag: "Tremol", printer: "Tremol USB", count: 25 },
                { tag: "capital letters", printer: "PARTNER LAN", count: 27 },
                { tag: "unknown printer", printer: "Nu exista", count: 25 }
            ]
        }

        function test_exampleCountsPerFamily(data) {
            const page = createPage()
            page.selectRoute(1)
            page.selectPrinter(data.printer)
            compare(page.exampleOptions.length, data.count)
            compare(page.exampleOptions[0].text, "Raport X")
            page.selectRoute(0)
            compare(page.exampleOptions.length, 1)
        }

        function test_firstPrinterAndRequestText() {
            const page = createPage()
            compare(page.printerOptions.length, 4)
            compare(page.selectedPrinter(), "Casa 1")
            compare(findChild(page, "requestEditor").text, JSON.stringify({ printerName: "Casa 1" }, null, 2))
            page.selectRoute(1)
            const exampleBox = findChild(page, "exampleBox")
            exampleBox.selectIndex(13)
            page.loadExample()
            compare(findChild(page, "exampleNote").text,
                    "Emite un bon fiscal cu identificarea fiscală a clientului; nu înlocuiește factura emisă de aplicația de gestiune.")
            const request = JSON.parse(findChild(page, "requestEditor").text)
            compare(request.data.fiscalCode, "RO12345678")
            compare(request.data.commands[0].price, 12.5)
            verify(findChild(page, "requestEditor").text.indexOf("\"price\": 12.5") > 0)
        }

        function test_sendIsHeldForTheFirstMoment() {
            const page = createPage()
            verify(!page.interactionReady)
            verify(!findChild(page, "sendButton").enabled)
            tryVerify(function() { return page.interactionReady }, 3000)
            verify(findChild(page, "sendButton").enabled)
            globalSettings.setCommunicationType("file", true)
            verify(!findChild(page, "sendButton").enabled)
            compare(findChild(page, "statusLine").text, "Serviciul Tallomer nu rulează sau nu este disponibil.")
            globalSettings.setAndroidHttpEnabled(false)
            compare(findChild(page, "statusLine").text, "Canalul este dezactivat. Activează-l din Setări → Integrare și comunicație.")
        }

        function test_statusExamplePostedToTheRunningServer() {
            const page = createPage()
            compare(globalSettings.httpPort, pageSupport.serverPort)
            tryVerify(function() { return page.interactionReady }, 3000)
            compare(findChild(page, "statusLine").text, "Atenție: butonul execută o operație reală pe imprimanta selectată.")
            let busyText = ""
            let enabledWhileBusy = true
            const probe = function() {
                if (apiDocumentationController.busy) {
                    busyText = findChild(page, "sendButton").text
                    enabledWhileBusy = findChild(page, "sendButton").enabled
                }
            }
            apiDocumentationController.busyChanged.connect(probe)
            findChild(page, "sendButton").clicked()
            tryVerify(function() { return !apiDocumentationController.busy }, 30000)
            apiDocumentationController.busyChanged.disconnect(probe)
            compare(busyText, "Se trimite…")
            verify(!enabledWhileBusy)
            compare(apiDocumentationController.errorText, "")
            compare(apiDocumentationController.statusCode, 200)
            const badge = findChild(page, "statusBadge")
            verify(badge.visible)
            compare(badge.text, "HTTP 200")
            const answer = JSON.parse(apiDocumentationController.responseText)
            compare(answer.code, "ok")
            compare(answer.printerName, "Casa 1")
            compare(findChild(page, "answerViewer").text, apiDocumentationController.responseText)

            // Another printer loads its first example and clears the answer.
            page.selectPrinter("Tremol USB")
            compare(apiDocumentationController.statusCode, 0)
            verify(!badge.visible)
            compare(findChild(page, "answerViewer").text, "Răspunsul serverului va apărea aici.")
        }
    }
}
