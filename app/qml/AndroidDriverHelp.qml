import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Controls" as AppControls

// Integration help of the Android build; the desktop program never shows it.
AppControls.OrvanePage {
    id: page
    objectName: "AndroidDriverHelp.qml"
    title: qsTr("Integrare aplicații Android")

    readonly property string sdkUrl: "https://tallomer.example/sdk/tallomer-aidl-client.aar"
    property string selectedChannel: "aidl"
    readonly property bool httpSelected: selectedChannel === "http" || selectedChannel === "httpLocal" || selectedChannel === "httpLan"
    readonly property string channelKey: httpSelected ? "http" : selectedChannel
    readonly property bool compact: width < 700
    readonly property string exampleCommand: JSON.stringify({
        clientRequestId: "comanda-0001", printerId: "8f1c2b7e-0000-4000-8000-000000000001", operation: "print",
        payload: { type: "BF", commands: [{ type: "P", productName: "PRODUS TEST", price: 10, quantity: 1, vatId: 1 }, { type: "MP" }] }
    }, null, 2)

    function enabledFor(key) {
        return key === "aidl" ? globalSettings.androidAidlEnabled : key === "intent" ? globalSettings.androidIntentEnabled
                              : globalSettings.androidHttpEnabled
    }
    function titleFor(key) {
        return key === "aidl" ? qsTr("AIDL — recomandat") : key === "intent" ? qsTr("Intent explicit") : qsTr("HTTP API — local sau prin Wi-Fi")
    }
    function sample() {
        if (channelKey === "aidl")
            return "val client = TallomerClient(applicationContext, token)\nclient.setListener(listener)\nclient.connect()\nclient.submit(\"\"\"" + exampleCommand + "\"\"\")"
        if (channelKey === "intent")
            return "val intent = Intent(\"ro.tallomer.COMMAND\").setClassName(\"ro.tallomer\", \"ro.tallomer.CommandReceiver\")\n"
                 + "intent.putExtra(\"commandJson\", \"\"\"" + exampleCommand + "\"\"\")\nintent.putExtra(\"token\", token)\n"
                 + "intent.putExtra(\"callback\", PendingIntent.getBroadcast(context, 0, reply, PendingIntent.FLAG_MUTABLE))\ncontext.sendBroadcast(intent)"
        return "POST http://127.0.0.1:" + globalSettings.httpPort + "/api/v1/commands\nContent-Type: application/json\nX-Tallomer-Token: <token>\n\n" + exampleCommand
    }
    function scope() {
        if (channelKey !== "http")
            return channelKey === "aidl" ? qsTr("aplicațiile de pe același dispozitiv") : qsTr("aplicațiile care pot trimite un broadcast explicit")
        let text = "127.0.0.1:" + globalSettings.httpPort
        if (globalSettings.httpLanEnabled)
            text += " · " + (globalSettings.httpLanEndpoints !== "" ? globalSettings.httpLanEndpoints : qsTr("adresa din rețea se detectează"))
        return text
    }
    function openDocs() {
        const props = { transport: channelKey }
        if (typeof window !== "undefined" && window && typeof window.pushPage === "function")
            window.pushPage("TallomerApiDocs.qml", props)
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        anchors.margins: 10
        contentWidth: availableWidth
        clip: true
        ColumnLayout {
            width: scroll.availableWidth
            spacing: 12
            AppControls.Card {
                Layout.fillWidth: true
                Layout.preferredHeight: introColumn.implicitHeight + 32
                ColumnLayout {
                    id: introColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 6
                    AppControls.OrvaneLabel { text: qsTr("Cum primește Tallomer comenzile"); font.bold: true; font.pointSize: 12 }
                    AppControls.OrvaneLabel { visible: page.channelKey === "aidl"; text: qsTr("SDK AIDL: %1").arg(page.sdkUrl) }
                    AppControls.OrvaneLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: qsTr("Toate canalele active trimit comenzile în aceeași poartă persistentă și în aceeași coadă de imprimare.")
                    }
                }
            }
            GridLayout {
                Layout.fillWidth: true
                columns: page.compact ? 1 : 3
                Repeater {
                    model: [
                        { key: "aidl", letter: "A", title: qsTr("Aplicație Android (AIDL)"), note: qsTr("Comunicare directă pe același dispozitiv") },
                        { key: "intent", letter: "I", title: qsTr("Intent Android"), note: qsTr("Alternativă de compatibilitate") },
                        { key: "http", letter: "H", title: qsTr("HTTP API"), note: qsTr("Local sau prin Wi-Fi") }
                    ]
                    delegate: AppControls.CardButton {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredHeight: 84
                        iconText: modelData.letter
                        buttonText: (page.channelKey === modelData.key ? "✓ " : "") + modelData.title
                        description: (page.enabledFor(modelData.key) ? qsTr("Activ") : qsTr("Dezactivat")) + " · " + modelData.note
                        onClicked: page.selectedChannel = modelData.key
                    }
                }
            }
            AppControls.OrvButton {
                Layout.fillWidth: true
                enabled: page.enabledFor(page.channelKey)
                text: page.channelKey === "http" ? qsTr("Testează serviciul HTTP")
                      : page.channelKey === "aidl" ? qsTr("Deschide exemplele AIDL executabile") : qsTr("Deschide exemplele Intent executabile")
                tooltip: enabled ? qsTr("Deschide documentația executabilă") : qsTr("Activează mai întâi canalul din setările driverului")
                onClicked: page.openDocs()
            }
            AppControls.Card {
                Layout.fillWidth: true
                Layout.preferredHeight: detailColumn.implicitHeight + 32
                ColumnLayout {
                    id: detailColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    AppControls.OrvaneLabel { text: page.titleFor(page.channelKey); font.bold: true; font.pointSize: 12 }
                    AppControls.OrvaneLabel { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: qsTr("Disponibilitate: %1").arg(page.scope()) }
                    AppControls.OrvaneLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: qsTr("Răspunsul final sosește prin canalul folosit, corelat prin clientRequestId.")
                    }
                    TextArea {
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "monospace"
                        font.pixelSize: 12
                        color: AppControls.OrvaneTheme.orvaneSurface.textColor
                        background: Rectangle {
                            radius: 6
                            color: AppControls.OrvaneTheme.orvaneSurface.alternateColor
                            border.color: AppControls.OrvaneTheme.orvaneSurface.borderColor
                        }
                        text: page.sample()
                    }
                    RowLayout {
                        spacing: 8
                        AppControls.OrvButton { variant: "outlined"; text: qsTr("Copiază exemplul"); onClicked: auditService.copyText(page.sample()) }
                        AppControls.OrvButton { variant: "outlined"; text: qsTr("Partajează"); onClicked: androidServiceController.shareText(page.sample(), page.titleFor(page.channelKey)) }
                        AppControls.OrvButton { visible: page.channelKey === "aidl"; variant: "outlined"; text: qsTr("Copiază linkul AAR"); onClicked: auditService.copyText(page.sdkUrl) }
                        AppControls.OrvButton {
                            visible: page.channelKey === "aidl"
                            variant: "outlined"
                            text: qsTr("Partajează linkul AAR")
                            onClicked: androidServiceController.shareText(qsTr("SDK AIDL Tallomer pentru integrarea aplicațiilor Android:\n%1").arg(page.sdkUrl), qsTr("SDK AIDL Tallomer"))
                        }
                    }
                }
            }
            AppControls.Card {
                Layout.fillWidth: true
                Layout.preferredHeight: rulesColumn.implicitHeight + 32
                ColumnLayout {
                    id: rulesColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 4
                    AppControls.OrvaneLabel { text: qsTr("Reguli comune"); font.bold: true; font.pointSize: 12 }
                    Repeater {
                        model: [
                            qsTr("La o reîncercare folosiți același clientRequestId: aceeași valoare nu tipărește un alt document."),
                            qsTr("printerId este UUID-ul vizibil al imprimantei."),
                            qsTr("Tokenul din setări este obligatoriu pentru orice aplicație externă."),
                            qsTr("„accepted” înseamnă că tranzacția a fost memorată, nu tipărită."),
                            qsTr("Auditul păstrează canalul, cererea, imprimanta și rezultatul final, corelate prin ID-ul cererii.")
                        ]
                        delegate: AppControls.OrvaneLabel { required property string modelData; Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "• " + modelData }
                    }
                }
            }
        }
    }
}
