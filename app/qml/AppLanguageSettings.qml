import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Controls" as AppControls

// Language page of the Android layout of the settings.
AppControls.OrvanePage {
    id: page
    objectName: "AppLanguageSettings.qml"
    title: qsTr("Limbă")

    property string selectedLanguage: globalSettings.lng === "en" ? "en" : "ro"

    function save() {
        globalSettings.setLng(selectedLanguage)
        globalSettings.sync()
        if (StackView.view)
            StackView.view.pop()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 15
        AppControls.Card {
            Layout.fillWidth: true
            Layout.preferredHeight: column.implicitHeight + 32
            elevationLevel: 1
            ColumnLayout {
                id: column
                anchors.fill: parent
                anchors.margins: 16
                spacing: 10
                AppControls.OrvaneLabel { text: qsTr("Limba interfeței"); font.bold: true; font.pointSize: 12 }
                AppControls.OrvaneLabel { text: qsTr("Alegeți limba folosită pentru meniuri și mesaje."); Layout.fillWidth: true; wrapMode: Text.WordWrap }
                Repeater {
                    model: [{ text: "Română", value: "ro" }, { text: "English", value: "en" }] // no-tr: each language is named in itself
                    delegate: Rectangle {
                        required property var modelData
                        readonly property bool selected: page.selectedLanguage === modelData.value
                        Layout.fillWidth: true
                        implicitHeight: 62
                        radius: 11
                        color: selected ? AppControls.OrvaneTheme.orvaneSurface.hoverColor : AppControls.OrvaneTheme.orvaneSurface.raisedColor
                        border.width: selected ? 2 : 1
                        border.color: selected ? AppControls.OrvaneTheme.brandBlue : AppControls.OrvaneTheme.orvaneSurface.borderColor
                        RowLayout {
                            anchors.fill: parent
                            anchors.margins: 14
                            AppControls.OrvaneLabel { text: modelData.text; font.bold: parent.parent.selected; Layout.fillWidth: true }
                            AppControls.ThemedIcon {
                                visible: parent.parent.selected
                                implicitWidth: 22
                                implicitHeight: 22
                                source: AppControls.OrvaneIcons.success
                                color: AppControls.OrvaneTheme.brandBlue
                            }
                        }
                        TapHandler { onTapped: page.selectedLanguage = modelData.value }
                    }
                }
            }
        }
        AppControls.OrvButton {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            text: qsTr("Salvează limba")
            onClicked: page.save()
        }
        Item { Layout.fillHeight: true }
    }
}
