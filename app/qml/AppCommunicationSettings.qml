import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Controls" as AppControls

AppControls.OrvanePage {
    id: page
    objectName: "AppCommunicationSettings.qml"
    title: qsTr("Integrare și comunicație")

    property bool showValidation: false
    readonly property bool tokenValid: tokenField.txtText.trim().length >= 16

    function saveToken() {
        showValidation = true
        if (!tokenValid)
            return false
        globalSettings.setHttpAuthToken(tokenField.txtText.trim())
        globalSettings.sync()
        androidServiceController.restart()
        showValidation = false
        return true
    }

    function openChannel(channel) {
        if (typeof window !== "undefined" && window && typeof window.pushPage === "function")
            window.pushPage("AndroidChannelSettings.qml", { channel: channel })
        else if (StackView.view)
            StackView.view.push(Qt.resolvedUrl("AndroidChannelSettings.qml"), { channel: channel })
    }

    function stateText(enabled) { return enabled ? qsTr("Activ") : qsTr("Dezactivat") }

    ScrollView {
        id: scroll
        anchors.fill: parent
        anchors.margins: 10
        contentWidth: availableWidth
        clip: true
        ColumnLayout {
            width: scroll.availableWidth
            spacing: 15
            AppControls.Card {
                Layout.fillWidth: true
                Layout.preferredHeight: intro.implicitHeight + 32
                elevationLevel: 1
                ColumnLayout {
                    id: intro
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    AppControls.OrvaneLabel { text: qsTr("Canale de comunicație"); font.bold: true; font.pointSize: 14 }
                    AppControls.OrvaneLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: qsTr("Poți activa unul sau mai multe canale. Toate folosesc aceeași coadă de imprimare și același audit, fără să se blocheze reciproc.")
                    }
                }
            }
            Repeater {
                model: [
                    { letter: "A", title: qsTr("Aplicație Android (AIDL)"), enabled: globalSettings.androidAidlEnabled,
                      subtitle: qsTr("Configurare pentru integrarea prin SDK-ul AAR"), channel: "aidl" },
                    { letter: "I", title: qsTr("Intent Android"), enabled: globalSettings.androidIntentEnabled,
                      subtitle: qsTr("Configurare pentru broadcast explicit"), channel: "intent" },
                    { letter: "H", title: qsTr("HTTP API"), enabled: globalSettings.androidHttpEnabled,
                      subtitle: qsTr("Port, acces local și acces prin Wi-Fi"), channel: "http" }
                ]
                delegate: AppControls.CardButton {
                    required property var modelData
                    objectName: "channel_" + modelData.channel
                    Layout.fillWidth: true
                    Layout.preferredHeight: 80
                    iconText: modelData.letter
                    buttonText: modelData.title
                    description: page.stateText(modelData.enabled) + " · " + modelData.subtitle
                    onClicked: page.openChannel(modelData.channel)
                }
            }
            AppControls.Card {
                Layout.fillWidth: true
                Layout.preferredHeight: security.implicitHeight + 32
                elevationLevel: 1
                ColumnLayout {
                    id: security
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 10
                    AppControls.OrvaneLabel { text: qsTr("Securitate comună"); font.bold: true; font.pointSize: 12 }
                    AppControls.OrvaneLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: qsTr("Același token protejează AIDL, Intent și HTTP. Regenerarea lui necesită actualizarea tuturor aplicațiilor client.")
                    }
                    AppControls.OrvTextField {
                        id: tokenField
                        objectName: "tokenField"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 48
                        label: qsTr("Token acces driver")
                        invalid: page.showValidation && !page.tokenValid
                        Component.onCompleted: {
                            txtText = globalSettings.httpAuthToken
                            if (txtText.trim().length < 16)
                                txtText = globalSettings.generateHttpAuthToken()
                        }
                    }
                    AppControls.OrvButton {
                        objectName: "generateButton"
                        variant: "outlined"
                        iconSource: AppControls.OrvaneIcons.generate
                        text: qsTr("Generează alt token")
                        onClicked: tokenField.txtText = globalSettings.generateHttpAuthToken()
                    }
                    AppControls.OrvaneLabel {
                        objectName: "tokenError"
                        visible: page.showValidation && !page.tokenValid
                        text: qsTr("Tokenul trebuie să aibă cel puțin 16 caractere.")
                        color: AppControls.OrvaneTheme.orvaneLabel.textColorError
                    }
                    AppControls.OrvButton {
                        objectName: "saveTokenButton"
                        iconSource: AppControls.OrvaneIcons.save
                        text: qsTr("Salvează tokenul")
                        onClicked: page.saveToken()
                    }
                }
            }
        }
    }
}
