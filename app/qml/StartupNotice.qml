import QtQuick
import QtQuick.Controls
import QtQuick.Window
import "Controls" as AppControls

// A notice window shown instead of the program at start: a heading, a message and a hint under it.
Window {
    id: notice

    property string heading
    property string message
    property string hint
    property string iconSource: AppControls.OrvaneIcons.info
    property color iconColor: AppControls.OrvaneTheme.brandBlue

    readonly property int noticeHeight: Math.max(282, 56 + 64 + 44 + body.implicitHeight)
    width: 520
    height: noticeHeight
    minimumWidth: 520
    maximumWidth: 520
    minimumHeight: noticeHeight
    maximumHeight: noticeHeight
    title: heading
    flags: Qt.Dialog | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    modality: Qt.ApplicationModal
    color: AppControls.OrvaneTheme.orvaneDialog.backgroundColor

    function finish() { Qt.quit() }

    Component.onCompleted: {
        themeManager.loadTheme(globalSettings.themeName)
        AppControls.OrvaneTheme.currentTheme = themeManager.currentTheme
        x = Screen.virtualX + (Screen.width - width) / 2
        y = Screen.virtualY + (Screen.height - height) / 2
        show()
        raise()
        requestActivate()
    }

    Shortcut { sequences: [StandardKey.Cancel, StandardKey.Close]; onActivated: notice.finish() }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: AppControls.OrvaneTheme.orvaneDialog.borderColor
        z: 10
    }

    Column {
        anchors.fill: parent

        Rectangle {
            width: parent.width
            height: 56
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: AppControls.OrvaneTheme.orvaneHeader.gradientStart }
                GradientStop { position: 0.56; color: AppControls.OrvaneTheme.orvaneHeader.gradientMiddle }
                GradientStop { position: 1; color: AppControls.OrvaneTheme.orvaneHeader.gradientEnd }
            }
            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Image {
                    source: "qrc:/qml/icon/tallomer-app.svg"
                    width: 30; height: 30
                    sourceSize: Qt.size(60, 60)
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "Tallomer" // no-tr: product name
                    color: AppControls.OrvaneTheme.orvaneHeader.textColor
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            AppControls.IconButton {
                objectName: "closeButton"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                icon: AppControls.OrvaneIcons.close
                iconColor: AppControls.OrvaneTheme.orvaneHeader.textColor
                hoverBackgroundColor: "#33FFFFFF"
                tooltip: qsTr("Închide")
                onClicked: notice.finish()
            }
        }

        Row {
            width: parent.width
            height: parent.height - 56 - 64
            padding: 22
            spacing: 16
            AppControls.ThemedIcon {
                width: 36; height: 36
                source: notice.iconSource
                color: notice.iconColor
            }
            Column {
                id: body
                width: parent.width - 36 - 16 - 44
                spacing: 8
                AppControls.OrvaneLabel {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: notice.heading
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
                AppControls.OrvaneLabel {
                    width: parent.width
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    text: notice.message
                }
                AppControls.OrvaneLabel {
                    width: parent.width
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                    text: notice.hint
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 64
            color: AppControls.OrvaneTheme.orvaneDialog.footerColor
            AppControls.OrvButton {
                objectName: "acknowledgeButton"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                iconSource: AppControls.OrvaneIcons.success
                text: qsTr("Am înțeles")
                onClicked: notice.finish()
            }
        }
    }
}
