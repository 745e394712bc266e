import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Controls" as AppControls

// Integration help of the iOS build; the desktop program never shows it.
AppControls.OrvanePage {
    id: page
    objectName: "IosDriverHelp.qml"
    title: qsTr("Integrare aplicații iPhone")

    property var iosContext: (typeof iosIntegration !== "undefined") ? iosIntegration : null
    property string selectedChannel: "appintent"
    readonly property bool channelEnabled: !!iosContext && (selectedChannel === "appintent" ? iosContext.shortcutsEnabled : iosContext.shareEnabled)
    readonly property string sample: selectedChannel === "appintent"
        ? qsTr("1. Trimite comanda Tallomer: %1").arg("{\"clientRequestId\": \"status-0001\", \"printerName\": \"Casa 1\", \"operation\": \"status\"}") + "\n"
          + qsTr("2. Repetă Verifică cererea cu requestId-ul primit până când starea este %1, %2 sau %3.").arg("\"completed\"").arg("\"failed\"").arg("\"needs_attention\"")
        : JSON.stringify({ clientRequestId: "status-0001", printerName: "Casa 1", operation: "status" }, null, 2)

    function openDocs() {
        if (typeof window !== "undefined" && window && typeof window.pushPage === "function")
            window.pushPage("TallomerApiDocs.qml", { transport: selectedChannel })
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
                Layout.preferredHeight: intro.implicitHeight + 32
                ColumnLayout {
                    id: intro
                    anchors.fill: parent
                    anchors.margins: 16
                    AppControls.OrvaneLabel { text: qsTr("Cum primește Tallomer comenzile"); font.bold: true; font.pointSize: 12 }
                    AppControls.OrvaneLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: qsTr("Ambele canale folosesc aceleași comenzi JSON și aceeași coadă persistentă; pe iOS nu există un serviciu HTTP permanent în fundal.")
                    }
                }
            }
            RowLayout {
                spacing: 8
                AppControls.OrvButton { text: qsTr("Shortcuts"); variant: page.selectedChannel === "appintent" ? "primary" : "outlined"; onClicked: page.selectedChannel = "appintent" }
                AppControls.OrvButton { text: qsTr("Partajare"); variant: page.selectedChannel === "share" ? "primary" : "outlined"; onClicked: page.selectedChannel = "share" }
            }
            AppControls.Card {
                Layout.fillWidth: true
                Layout.preferredHeight: details.implicitHeight + 32
                ColumnLayout {
                    id: details
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    AppControls.OrvaneLabel { text: page.selectedChannel === "appintent" ? qsTr("Comenzi rapide / App Intents") : qsTr("Partajare iOS"); font.bold: true; font.pointSize: 12 }
                    TextArea {
                        Layout.fillWidth: true
                        readOnly: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "Menlo"
                        font.pixelSize: 12
                        color: AppControls.OrvaneTheme.orvaneSurface.textColor
                        background: Rectangle {
                            radius: 6
                            color: AppControls.OrvaneTheme.orvaneSurface.alternateColor
                            border.color: AppControls.OrvaneTheme.orvaneSurface.borderColor
                        }
                        text: page.sample
                    }
                    RowLayout {
                        AppControls.OrvButton { variant: "outlined"; text: qsTr("Copiază exemplul"); onClicked: auditService.copyText(page.sample) }
                        AppControls.OrvButton {
                            text: qsTr("Testează JSON")
                            enabled: page.channelEnabled
                            tooltip: enabled ? qsTr("Deschide toate exemplele JSON executabile") : qsTr("Activează mai întâi canalul din setări")
                            onClicked: page.openDocs()
                        }
                    }
                }
            }
            AppControls.Card {
                Layout.fillWidth: true
                Layout.preferredHeight: rules.implicitHeight + 32
                ColumnLayout {
                    id: rules
                    anchors.fill: parent
                    anchors.margins: 16
                    AppControls.OrvaneLabel { text: qsTr("Reguli pentru tipărire sigură"); font.bold: true; font.pointSize: 12 }
                    AppControls.OrvaneLabel { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "• " + qsTr("Păstrați clientRequestId la o reîncercare.") + "\n• " + qsTr("„accepted” nu înseamnă „completed”.") + "\n• " + qsTr("După „needs_attention” verificați documentul și dispozitivul înainte de altă comandă.") }
                    AppControls.OrvaneLabel { text: qsTr("Testare dintr-o aplicație iPhone separată"); font.bold: true; font.pointSize: 12 }
                    AppControls.OrvaneLabel { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: qsTr("Folosiți comenzile rapide „Tallomer Status” și „Tallomer Verifică cererea”. Un raport Z rulează o singură dată pentru fiecare cerere.") }
                }
            }
        }
    }
}
