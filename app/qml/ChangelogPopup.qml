import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Controls" as AppControls

Popup {
    id: popup
    objectName: "ChangelogPopup"

    property string versionLabel: "v" + applicationVersion // no-tr: version prefix
    property string changelogTitle: qsTr("Ce este nou?")
    property var versions: [{ title: qsTr("Istoric indisponibil"), items: [qsTr("Istoricul versiunilor nu a putut fi incarcat.")] }]

    function loadChangelog() {
        const data = globalSettings.changelog()
        changelogTitle = data && data.title ? data.title : qsTr("Ce este nou?")
        if (data && Array.isArray(data.versions) && data.versions.length > 0)
            versions = data.versions
    }

    Component.onCompleted: loadChangelog()

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(720, (parent ? parent.width : 800) - 48)
    height: Math.min(body.implicitHeight + 40, 620)
    padding: 0
    background: Item {}

    AppControls.Card {
        anchors.fill: parent
        elevationLevel: 3
        backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor
        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: 20
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Image {
                    source: "qrc:/qml/icon/tallomer-app.png"
                    sourceSize: Qt.size(44, 44)
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                }
                AppControls.OrvaneLabel { text: "Tallomer"; font.bold: true; font.pointSize: 14; Layout.fillWidth: true } // no-tr: product name
                AppControls.OrvaneLabel { text: popup.versionLabel; font.bold: true }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppControls.OrvaneTheme.orvaneSurface.borderColor }
            AppControls.OrvaneLabel { objectName: "changelogTitle"; text: popup.changelogTitle; font.bold: true; font.pointSize: 12 }
            ListView {
                id: list
                objectName: "changelogList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: 350
                clip: true
                spacing: 10
                model: popup.versions
                ScrollBar.vertical: ScrollBar {}
                delegate: Column {
                    required property var modelData
                    width: list.width - 20
                    spacing: 4
                    AppControls.OrvaneLabel { text: modelData.title; font.bold: true; width: parent.width; wrapMode: Text.WordWrap }
                    Repeater {
                        model: modelData.items
                        delegate: AppControls.OrvaneLabel {
                            required property var modelData
                            width: parent.width
                            wrapMode: Text.WordWrap
                            text: "• " + modelData
                        }
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppControls.OrvaneTheme.orvaneSurface.borderColor }
            AppControls.OrvButton {
                Layout.alignment: Qt.AlignRight
                text: qsTr("Închide")
                onClicked: popup.close()
            }
        }
    }
}
