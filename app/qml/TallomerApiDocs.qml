import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Controls" as AppControls

AppControls.OrvanePage {
    id: page
    objectName: "TallomerApiDocs.qml"
    title: qsTr("Documentație API Tallomer")

    property string transport: "http"
    property int selectedRoute: 0
    property var printerOptions: []
    property var exampleOptions: []
    property bool interactionReady: false
    readonly property bool compactLayout: width < 700
    readonly property bool channelEnabled: globalSettings.androidHttpEnabled
    readonly property bool serverAvailable: channelEnabled && globalSettings.communicationType === "server"
    readonly property bool requestBusy: apiDocumentationController.busy
    readonly property string requestText: requestEditor.text
    readonly property var filteredExamples: examplesFor(selectedRoute, selectedPrinter())
    readonly property string selectedNote: {
        const idx = parseInt(exampleBox.currentValue, 10)
        const list = filteredExamples
        return (idx >= 0 && idx < list.length && list[idx].note) ? qsTranslate("TallomerApiDocs", list[idx].note) : ""
    }
    readonly property bool sendEnabled: interactionReady && !requestBusy && serverAvailable && selectedPrinter() !== ""
    readonly property string statusLine: !channelEnabled
        ? qsTr("Canalul este dezactivat. Activează-l din Setări → Integrare și comunicație.")
        : serverAvailable ? qsTr("Atenție: butonul execută o operație reală pe imprimanta selectată.")
                          : qsTr("Serviciul Tallomer nu rulează sau nu este disponibil.")
    readonly property string sendTooltip: !channelEnabled ? qsTr("Canalul este dezactivat din setările driverului")
        : serverAvailable ? qsTr("Execută exemplul prin canalul selectat") : qsTr("Serviciul Tallomer nu este disponibil")

    readonly property var routes: [
        { title: QT_TR_NOOP("Status"), endpoint: "/status", kind: "status",
          description: QT_TR_NOOP("Citește starea curentă a imprimantei selectate.") },
        { title: QT_TR_NOOP("Tipărire și operații"), endpoint: "/print", kind: "print",
          description: QT_TR_NOOP("Execută una dintre comenzile JSON Tallomer: bon fiscal sau nefiscal, raport, monetar ori anulare bon.") }
    ]

    readonly property var statusExamples: [ { name: QT_TR_NOOP("Status imprimantă") } ]

    function pad2(v) { return v < 10 ? "0" + v : String(v) }
    function dayText(d) { return pad2(d.getDate()) + "-" + pad2(d.getMonth() + 1) + "-" + d.getFullYear() }

    function p(name, price, quantity, vatId, extra) {
        const item = { type: "P", productName: name, price: price, quantity: quantity, vatId: vatId }
        for (const k in (extra || {}))
            item[k] = extra[k]
        return item
    }
    function tn(value, extra) {
        const item = value === undefined ? { type: "TN" } : { type: "TN", value: value }
        for (const k in (extra || {}))
            item[k] = extra[k]
        return item
    }
    function cb(kind, value) { return { type: "CB", barcodeType: kind, barcodeValue: value, barcodeSize: 7 } }
    function bn(header, commands) { return { type: "BN", printHeader: header, printFooter: header, commands: commands } }

    function printExamples() {
        const now = new Date()
        const first = new Date(now.getFullYear(), now.getMonth(), 1)
        const mp = { type: "MP" }
        return [
            { name: QT_TR_NOOP("Raport X"), data: { type: "X" } },
            { name: QT_TR_NOOP("Raport Z"), data: { type: "Z" } },
            { name: QT_TR_NOOP("Raport ECR"), req: "datecs", data: { type: "ECR" } },
            { name: QT_TR_NOOP("Raport departamente"), req: "datecsPartner", data: { type: "DEP" } },
            { name: QT_TR_NOOP("Raport grupe articole"), req: "datecsPartner", data: { type: "ITEMS" } },
            { name: QT_TR_NOOP("Raport fiscal periodic Datecs"), req: "datecs",
              data: { type: "FRP", reportType: 0, from: dayText(first), to: dayText(now) } },
            { name: QT_TR_NOOP("Adăugare numerar cu explicație"), data: { type: "ADD", value: "100.00", description: "FOND DE CASA" } }, // no-tr: sample order data, printed as is
            { name: QT_TR_NOOP("Adăugare numerar fără explicație"), data: { type: "ADD", value: "100.00" } },
            { name: QT_TR_NOOP("Retragere numerar cu explicație"), data: { type: "SUBSTRACT", value: "50.00", description: "PLATA FURNIZOR" } }, // no-tr: sample order data, printed as is
            { name: QT_TR_NOOP("Retragere numerar fără explicație"), data: { type: "SUBSTRACT", value: "50.00" } },
            { name: QT_TR_NOOP("Anulare bon fiscal"), data: { type: "VD" } },
            { name: QT_TR_NOOP("Închidere bon nefiscal deschis"), data: { type: "CN" } },
            { name: QT_TR_NOOP("Bon fiscal simplu"), data: { type: "BF", commands: [
                p("PRODUS TEST", 10, 1, 1, { measuringUnit: "BUC" }), mp] } },
            { name: QT_TR_NOOP("Bon fiscal cu cod fiscal client"),
              note: QT_TR_NOOP("Emite un bon fiscal cu identificarea fiscală a clientului; nu înlocuiește factura emisă de aplicația de gestiune."),
              data: { type: "BF", fiscalCode: "RO12345678", commands: [p("PRODUS CU CUI", 12.5, 1, 1), mp] } }, // no-tr: sample order data, printed as is
            { name: QT_TR_NOOP("Bon fiscal cu mai multe cote TVA"), data: { type: "BF", commands: [
                p("PRODUS TVA 1", 10, 1, 1), p("PRODUS TVA 2", 5.5, 2, 2), mp] } },
            { name: QT_TR_NOOP("Bon fiscal cu plată numerar și rest"), data: { type: "BF", commands: [
                p("PRODUS TEST", 23, 1, 1), { type: "MP", paymentType: 0, paymentValue: 50 }] } },
            { name: QT_TR_NOOP("Bon fiscal cu mai multe metode de plată"), data: { type: "BF", commands: [
                p("PRODUS TEST", 35, 1, 1), { type: "MP", paymentType: 1, paymentValue: 10 }, { type: "MP", paymentType: 0 }] } },
            { name: QT_TR_NOOP("Bon fiscal cu discount procentual pe produs"), data: { type: "BF", commands: [
                p("PRODUS CU DISCOUNT", 50, 1, 1, { discountId: 2, discountValue: 10 }), mp] } }, // no-tr: sample order data, printed as is
            { name: QT_TR_NOOP("Bon fiscal cu discount valoric pe subtotal"), data: { type: "BF", commands: [
                p("PRODUS 1", 25, 1, 1), p("PRODUS 2", 20, 1, 1), { type: "D", discountType: 4, discountValue: 5 }, mp] } },
            { name: QT_TR_NOOP("Bon fiscal cu majorare valorică pe produs"), data: { type: "BF", commands: [
                p("PRODUS CU MAJORARE", 20, 1, 1, { discountId: 3, discountValue: 2 }), mp] } }, // no-tr: sample order data, printed as is
            { name: QT_TR_NOOP("Bon fiscal cu majorare procentuală pe subtotal"), data: { type: "BF", commands: [
                p("PRODUS 1", 15, 1, 1), p("PRODUS 2", 10, 1, 1), { type: "D", discountType: 1, discountValue: 10 }, mp] } },
            { name: QT_TR_NOOP("Bon fiscal cu subtotal intermediar"), data: { type: "BF", commands: [
                p("PRODUS 1", 12, 1, 1), { type: "ST" }, p("PRODUS 2", 8, 2, 1), { type: "ST" }, mp] } },
            { name: QT_TR_NOOP("Bon fiscal cu text formatat"), data: { type: "BF", commands: [
                p("PRODUS TEST", 10, 1, 1),
                tn("Vă mulțumim!", { alignment: 1, bold: true, doubleHeight: true, underline: true }), mp] } }, // no-tr: sample order data, printed as is
            { name: QT_TR_NOOP("Bon fiscal cu EAN-13"), req: "barcode", data: { type: "BF", commands: [
                p("PRODUS TEST", 10, 1, 1), cb(2, "5941234567890"), mp] } },
            { name: QT_TR_NOOP("Bon fiscal cu Code 128"), req: "barcode", data: { type: "BF", commands: [
                p("PRODUS TEST", 10, 1, 1), cb(3, "TALLOMER-12345"), mp] } },
            { name: QT_TR_NOOP("Bon nefiscal simplu"), data: bn(true, [
                tn("DOCUMENT NEFISCAL", { alignment: 1, bold: true }), tn("Exemplu Tallomer")]) }, // no-tr: sample order data, printed as is
            { name: QT_TR_NOOP("Bon nefiscal tip voucher cu cod de bare"), req: "barcode", data: bn(true, [
                tn("VOUCHER", { alignment: 1, bold: true, doubleHeight: true }), tn(), cb(3, "VOUCHER-26001"),
                tn("Scanați codul pentru reducere", { alignment: 1 })]) }, // no-tr: sample order data, printed as is
            { name: QT_TR_NOOP("Factură / proformă — copie nefiscală"),
              note: QT_TR_NOOP("Exemplu informativ. Factura legală trebuie emisă și numerotată de aplicația de facturare."),
              data: bn(true, [tn("COPIE FACTURA / PROFORMA", { alignment: 1, bold: true }), tn("Client: SC CLIENT TEST SRL"),
                              tn("CUI: RO12345678"), tn("Produs test  1 x 10,00"), tn("TOTAL: 10,00 LEI", { bold: true })]) },
            { name: QT_TR_NOOP("Comandă client — document nefiscal"), data: bn(true, [
                tn("COMANDA CLIENT #1001", { alignment: 1, bold: true }), tn("Masa 12 / Operator 1"), tn("2 x PRODUS TEST"), // no-tr: sample order data, printed as is
                tn("Observatii: fara ambalaj")]) }, // no-tr: sample order data, printed as is
            { name: QT_TR_NOOP("Chitanță — copie nefiscală"),
              note: QT_TR_NOOP("Exemplu de tipărire; seria, numărul și înregistrarea chitanței aparțin aplicației emitente."),
              data: bn(true, [tn("CHITANTA", { alignment: 1, bold: true, doubleHeight: true }), tn("Nr. 100 / 21.09.2026"),
                              tn("Am primit de la CLIENT TEST"), tn("Suma: 100,00 LEI", { bold: true }),
                              tn("Reprezentand: avans comanda")]) }, // no-tr: sample order data, printed as is
            { name: QT_TR_NOOP("Aviz de însoțire — copie nefiscală"), data: bn(true, [
                tn("AVIZ DE INSOTIRE", { alignment: 1, bold: true }), tn("Destinatar: CLIENT TEST"), tn("1 x PRODUS TEST"),
                tn("Document nefiscal")]) },
            { name: QT_TR_NOOP("Notă de plată — document nefiscal"), data: bn(true, [
                tn("NOTA DE PLATA", { alignment: 1, bold: true, doubleHeight: true }), tn("Masa 12"), // no-tr: sample order data, printed as is
                tn("Produs test     10,00"), tn("TOTAL           10,00", { bold: true }),
                tn("Acesta nu este bon fiscal", { alignment: 1 })]) }, // no-tr: sample order data, printed as is
            { name: QT_TR_NOOP("Tichet service — document nefiscal"), req: "barcode", data: bn(false, [
                tn("TICHET SERVICE #2026-001", { alignment: 1, bold: true }), tn("Client: CLIENT TEST"),
                tn("Echipament primit in service"), cb(3, "SRV-2026-001")]) }
        ]
    }

    function exampleAllowed(example, printerName) {
        if (!example.req)
            return true
        const printer = printerName !== "" ? printers.getPrinter(printerName) : null
        if (!printer)
            return false
        const type = Number(printer.fiscalPrinterType)
        const connection = Number(printer.connectionType)
        if (example.req === "datecs")
            return type === 1
        if (example.req === "datecsPartner")
            return type === 1 || type === 2
        return type === 1 || (type === 2 && connection !== 2)
    }

    function examplesFor(routeIndex, printerName) {
        if (routes[routeIndex].kind === "status")
            return statusExamples
        return printExamples().filter(function(e) { return exampleAllowed(e, printerName) })
    }

    function selectedPrinter() { return printerBox.currentValue || "" }

    function refreshExamples() {
        const list = examplesFor(selectedRoute, selectedPrinter())
        exampleOptions = list.map(function(e, i) { return { text: qsTranslate("TallomerApiDocs", e.name), value: String(i) } })
        if (exampleOptions.length > 0)
            exampleBox.setValue("0")
        else
            exampleBox.clearSelection()
        loadExample()
    }

    function loadExample() {
        const list = examplesFor(selectedRoute, selectedPrinter())
        let idx = Number(exampleBox.currentValue)
        if (exampleBox.currentValue === "" || !Number.isInteger(idx) || idx < 0 || idx >= list.length)
            idx = 0
        const request = { printerName: selectedPrinter() }
        if (list.length > 0 && list[idx].data)
            request.data = JSON.parse(JSON.stringify(list[idx].data))
        requestEditor.text = JSON.stringify(request, null, 2)
        apiDocumentationController.clear()
    }

    function selectRoute(index) {
        if (index < 0 || index >= routes.length)
            return
        selectedRoute = index
        routeBox.setValue(String(index))
        refreshExamples()
    }

    function selectPrinter(name) {
        printerBox.setValue(name)
        refreshExamples()
    }

    function sendRequest() {
        if (!sendEnabled)
            return
        apiDocumentationController.send(routes[selectedRoute].endpoint, requestEditor.text, globalSettings.httpPort)
    }

    Timer {
        id: readyTimer
        interval: 600
        onTriggered: page.interactionReady = true
    }

    Component.onCompleted: {
        selectedRoute = 0
        const names = printers.printerNames()
        const options = []
        for (let i = 0; i < names.length; ++i)
            options.push({ text: String(names[i]), value: String(names[i]) })
        printerOptions = options
        if (options.length > 0)
            printerBox.setValue(options[0].value)
        refreshExamples()
        Qt.callLater(function() { scroll.contentItem.contentY = 0 })
        readyTimer.start()
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        anchors.margins: page.compactLayout ? 10 : 18
        contentWidth: availableWidth
        clip: true

        GridLayout {
            width: scroll.availableWidth
            columns: page.compactLayout ? 1 : 2
            columnSpacing: 16
            rowSpacing: 12

            AppControls.Card {
                visible: !page.compactLayout
                Layout.preferredWidth: 280
                Layout.alignment: Qt.AlignTop
                Layout.preferredHeight: routesColumn.implicitHeight + 28
                elevationLevel: 1
                ColumnLayout {
                    id: routesColumn
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 8
                    AppControls.OrvaneLabel {
                        text: qsTr("Rute disponibile")
                        font.bold: true
                        font.pointSize: 12
                    }
                    Repeater {
                        model: page.routes
                        delegate: Rectangle {
                            required property var modelData
                            required property int index
                            objectName: "route_" + index
                            Layout.fillWidth: true
                            implicitHeight: 58
                            radius: 8
                            color: page.selectedRoute === index ? AppControls.OrvaneTheme.orvaneSurface.hoverColor
                                                                : "transparent"
                            border.width: page.selectedRoute === index ? 2 : 1
                            border.color: page.selectedRoute === index ? AppControls.OrvaneTheme.brandBlue
                                                                       : AppControls.OrvaneTheme.orvaneSurface.borderColor
                            Column {
                                anchors.fill: parent
                                anchors.margins: 8
                                spacing: 4
                                AppControls.OrvaneLabel { text: qsTr(modelData.title); font.bold: true }
                                AppControls.OrvaneLabel {
                                    text: "POST " + modelData.endpoint // no-tr: HTTP method
                                    font.family: "monospace"
                                    color: AppControls.OrvaneTheme.brandBlue
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: page.selectRoute(index)
                            }
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 12

                AppControls.Card {
                    Layout.fillWidth: true
                    Layout.preferredHeight: requestColumn.implicitHeight + 28
                    elevationLevel: 1
                    ColumnLayout {
                        id: requestColumn
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 10
                        AppControls.OrvComboBox {
                            id: routeBox
                            objectName: "routeBox"
                            visible: page.compactLayout
                            Layout.fillWidth: true
                            Layout.preferredHeight: 48
                            label: qsTr("Rută API")
                            showSearch: false
                            textRole: "text"
                            valueRole: "value"
                            comboModel: page.routes.map(function(r, i) { return { text: qsTr(r.title), value: String(i) } })
                            Component.onCompleted: setValue("0")
                            onOptionSelected: function(idx) { page.selectRoute(idx) }
                        }
                        RowLayout {
                            spacing: 10
                            AppControls.OrvaneLabel {
                                text: qsTr(page.routes[page.selectedRoute].title)
                                font.bold: true
                                font.pointSize: 13
                            }
                            Rectangle {
                                radius: 6
                                color: AppControls.OrvaneTheme.orvaneSurface.hoverColor
                                implicitWidth: badge.implicitWidth + 14
                                implicitHeight: badge.implicitHeight + 6
                                AppControls.OrvaneLabel {
                                    id: badge
                                    anchors.centerIn: parent
                                    text: "POST " + page.routes[page.selectedRoute].endpoint // no-tr: HTTP method
                                    font.family: "monospace"
                                    color: AppControls.OrvaneTheme.brandBlue
                                }
                            }
                        }
                        AppControls.OrvaneLabel {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: qsTr(page.routes[page.selectedRoute].description)
                        }
                        AppControls.OrvComboBox {
                            id: printerBox
                            objectName: "printerBox"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 48
                            label: qsTr("Imprimantă configurată")
                            textRole: "text"
                            valueRole: "value"
                            comboModel: page.printerOptions
                            onOptionSelected: page.refreshExamples()
                        }
                        AppControls.OrvComboBox {
                            id: exampleBox
                            objectName: "exampleBox"
                            visible: page.exampleOptions.length > 1
                            Layout.fillWidth: true
                            Layout.preferredHeight: 48
                            label: qsTr("Exemplu")
                            showSearch: page.exampleOptions.length > 7
                            textRole: "text"
                            valueRole: "value"
                            comboModel: page.exampleOptions
                            onOptionSelected: page.loadExample()
                        }
                        AppControls.OrvaneLabel {
                            objectName: "exampleNote"
                            visible: text !== ""
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: page.selectedNote
                            color: AppControls.OrvaneTheme.orvaneLabel.textColorInfo
                        }
                        AppControls.OrvaneLabel {
                            text: qsTr("Server local: http://127.0.0.1:%1").arg(globalSettings.httpPort)
                            color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                        }
                    }
                }

                AppControls.Card {
                    Layout.fillWidth: true
                    Layout.preferredHeight: exchangeColumn.implicitHeight + 28
                    elevationLevel: 1
                    ColumnLayout {
                        id: exchangeColumn
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 10
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            AppControls.OrvaneLabel {
                                text: qsTr("Cerere JSON")
                                font.bold: true
                                font.pointSize: 12
                                Layout.fillWidth: true
                            }
                            AppControls.IconButton {
                                visible: !page.compactLayout
                                implicitWidth: 40
                                implicitHeight: 40
                                icon: AppControls.OrvaneIcons.copy
                                tooltip: qsTr("Copiază cererea JSON")
                                onClicked: auditService.copyText(requestEditor.text)
                            }
                            AppControls.OrvButton {
                                visible: page.compactLayout
                                variant: "outlined"
                                text: qsTr("Copiază")
                                onClicked: auditService.copyText(requestEditor.text)
                            }
                            AppControls.OrvButton {
                                id: sendButton
                                objectName: "sendButton"
                                enabled: page.sendEnabled
                                text: page.requestBusy ? qsTr("Se trimite…")
                                                       : page.compactLayout ? qsTr("Trimite exemplul")
                                                                            : qsTr("Trimite către imprimanta reală")
                                tooltip: page.sendTooltip
                                onClicked: page.sendRequest()
                            }
                        }
                        AppControls.OrvaneLabel {
                            objectName: "statusLine"
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: page.statusLine
                            color: page.serverAvailable ? AppControls.OrvaneTheme.orvaneLabel.textColor
                                                        : AppControls.OrvaneTheme.orvaneLabel.textColorWarn
                        }
                        CodeArea {
                            id: requestEditor
                            objectName: "requestEditor"
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: answerColumn.implicitHeight + 20
                            radius: 8
                            color: AppControls.OrvaneTheme.orvaneSurface.alternateColor
                            border.width: 1
                            border.color: apiDocumentationController.errorText !== ""
                                          ? AppControls.OrvaneTheme.orvaneLabel.textColorError
                                          : AppControls.OrvaneTheme.orvaneSurface.borderColor
                            ColumnLayout {
                                id: answerColumn
                                anchors.fill: parent
                                anchors.margins: 10
                                spacing: 8
                                RowLayout {
                                    Layout.fillWidth: true
                                    AppControls.OrvaneLabel {
                                        text: qsTr("Răspuns")
                                        font.bold: true
                                        Layout.fillWidth: true
                                    }
                                    AppControls.OrvaneLabel {
                                        objectName: "statusBadge"
                                        visible: apiDocumentationController.statusCode > 0
                                        text: "HTTP " + apiDocumentationController.statusCode // no-tr: HTTP status line
                                        font.bold: true
                                        color: apiDocumentationController.statusCode >= 200 && apiDocumentationController.statusCode <= 299
                                               ? AppControls.OrvaneTheme.orvaneLabel.textColorOk
                                               : AppControls.OrvaneTheme.orvaneLabel.textColorError
                                    }
                                    AppControls.OrvButton {
                                        visible: page.compactLayout
                                        variant: "outlined"
                                        text: qsTr("Copiază")
                                        onClicked: auditService.copyText(apiDocumentationController.responseText)
                                    }
                                }
                                AppControls.OrvaneLabel {
                                    objectName: "errorLabel"
                                    visible: apiDocumentationController.errorText !== ""
                                    Layout.fillWidth: true
                                    wrapMode: Text.WordWrap
                                    text: apiDocumentationController.errorText
                                    color: AppControls.OrvaneTheme.orvaneLabel.textColorError
                                }
                                CodeArea {
                                    id: answerViewer
                                    objectName: "answerViewer"
                                    text: apiDocumentationController.responseText !== ""
                                          ? apiDocumentationController.responseText
                                          : qsTr("Răspunsul serverului va apărea aici.")
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    component CodeArea: TextArea {
        Layout.fillWidth: true
        Layout.minimumHeight: 120
        readOnly: true
        selectByMouse: true
        font.family: "monospace"
        font.pixelSize: 12
        color: AppControls.OrvaneTheme.orvaneSurface.textColor
        wrapMode: page.compactLayout ? TextEdit.WrapAnywhere : TextEdit.NoWrap
        background: Rectangle {
            radius: 6
            color: AppControls.OrvaneTheme.orvaneSurface.raisedColor
            border.color: AppControls.OrvaneTheme.orvaneSurface.borderColor
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: function(point) { codeMenu.openFor(parent, point.position.x, point.position.y) }
        }
        AppControls.OrvTextContextMenu { id: codeMenu }
    }
}
