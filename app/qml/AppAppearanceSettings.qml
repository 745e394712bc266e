import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Controls" as AppControls

// Theme page of the Android layout of the settings.
AppControls.OrvanePage {
    id: page
    objectName: "AppAppearanceSettings.qml"
    title: qsTr("Aspect")

    property string savedTheme: ""
    property string selectedTheme: ""
    property bool committed: false

    function save() {
        globalSettings.setThemeName(selectedTheme)
        globalSettings.sync()
        committed = true
        if (StackView.view)
            StackView.view.pop()
    }

    Component.onCompleted: {
        savedTheme = globalSettings.themeName
        selectedTheme = savedTheme
        selector.currentValue = savedTheme
    }
    Component.onDestruction: {
        if (!committed)
            themeManager.loadTheme(savedTheme)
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
                AppControls.OrvaneLabel { text: qsTr("Tema aplicației"); font.bold: true; font.pointSize: 12 }
                AppControls.OrvaneLabel { text: qsTr("Selectați aspectul folosit în interfață."); Layout.fillWidth: true; wrapMode: Text.WordWrap }
                AppControls.ThemeSelector {
                    id: selector
                    Layout.fillWidth: true
                    onSelected: function(themeId) {
                        page.selectedTheme = themeId
                        themeManager.loadTheme(themeId)
                    }
                }
            }
        }
        AppControls.OrvButton {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            text: qsTr("Salvează aspectul")
            onClicked: page.save()
        }
        Item { Layout.fillHeight: true }
    }
}
