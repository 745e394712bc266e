import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Controls" as AppControls

// One external channel of the Android build.
AppControls.OrvanePage {
    id: page
    objectName: "AndroidChannelSettings.qml"
    title: channel === "intent" ? qsTr("Configurare Intent") : channel === "http" ? qsTr("Configurare HTTP") : qsTr("Configurare AIDL")

    property string channel: "aidl"
    property bool showValidation: false
    readonly property string portPattern: "^([1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])$"
    readonly property bool portValid: channel !== "http" || new RegExp(portPattern).test(portField.txtText)

    function channelFlag() {
        return channel === "intent" ? globalSettings.androidIntentEnabled
             : channel === "http" ? globalSettings.androidHttpEnabled : globalSettings.androidAidlEnabled
    }

    function save() {
        showValidation = true
        if (!portValid)
            return false
        if (channel === "intent")
            globalSettings.setAndroidIntentEnabled(channelSwitch.checked)
        else if (channel === "http") {
            globalSettings.setAndroidHttpEnabled(channelSwitch.checked)
            globalSettings.setHttpPort(Number(portField.txtText))
            globalSettings.setHttpLanEnabled(lanSwitch.checked)
        } else
            globalSettings.setAndroidAidlEnabled(channelSwitch.checked)
        globalSettings.setCommunicationType("server", true)
        globalSettings.sync()
        androidServiceController.restart()
        if (StackView.view)
            StackView.view.pop()
        return true
    }

    Component.onCompleted: {
        channelSwitch.checked = channelFlag()
        lanSwitch.checked = globalSettings.httpLanEnabled
        portField.txtText = String(globalSettings.httpPort)
        if (channel === "http")
            globalSettings.refreshHttpLanEndpoints()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 12
        AppControls.Card {
            Layout.fillWidth: true
            Layout.preferredHeight: column.implicitHeight + 32
            elevationLevel: 1
            ColumnLayout {
                id: column
                anchors.fill: parent
                anchors.margins: 16
                spacing: 10
                AppControls.OrvaneLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: page.channel === "intent"
                          ? qsTr("Intent folosește un broadcast explicit și este util când aplicația client nu poate integra SDK-ul AAR.")
                          : page.channel === "http"
                            ? qsTr("HTTP folosește aceleași rute și aceleași JSON-uri local și prin Wi-Fi. Diferă numai adresa de bază.")
                            : qsTr("AIDL este canalul recomandat pentru aplicații Android instalate pe același dispozitiv.") + " "
                              + qsTr("Clientul se integrează prin arhiva SDK tallomer-aidl-client.aar.")
                }
                AppControls.AppSwitch {
                    id: channelSwitch
                    Layout.fillWidth: true
                    text: page.channel === "intent" ? qsTr("Activează Intent") : page.channel === "http"
                          ? qsTr("Activează HTTP pentru aplicații externe") : qsTr("Activează AIDL")
                    description: qsTr("Comenzile noi primite prin acest canal sunt acceptate numai când opțiunea este activă.")
                }
                AppControls.OrvTextField {
                    id: portField
                    visible: page.channel === "http"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 48
                    label: qsTr("Port HTTP")
                    inputMethodHints: Qt.ImhDigitsOnly
                    txtValidator: RegularExpressionValidator { regularExpression: /^[0-9]{0,5}$/ }
                    invalid: page.showValidation && !page.portValid
                }
                AppControls.AppSwitch {
                    id: lanSwitch
                    visible: page.channel === "http"
                    enabled: channelSwitch.checked
                    Layout.fillWidth: true
                    text: qsTr("Permite accesul din rețeaua Wi-Fi")
                    description: qsTr("Dezactivat înseamnă acces HTTP numai de pe telefon.")
                }
                AppControls.OrvaneLabel {
                    visible: page.channel === "http" && channelSwitch.checked && lanSwitch.checked
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: globalSettings.httpLanEndpoints !== "" ? qsTr("Adrese active:") + "\n" + globalSettings.httpLanEndpoints
                                                                 : qsTr("Conectați telefonul la Wi-Fi pentru afișarea adresei.")
                }
                AppControls.OrvaneLabel {
                    visible: page.showValidation && !page.portValid
                    text: qsTr("Introduceți un port HTTP valid.")
                    color: AppControls.OrvaneTheme.orvaneLabel.textColorError
                }
            }
        }
        AppControls.OrvButton {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            text: qsTr("Salvează configurația")
            onClicked: page.save()
        }
        Item { Layout.fillHeight: true }
    }
}
