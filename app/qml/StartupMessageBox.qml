import QtQuick
import QtQuick.Controls
import QtQuick.Window
import "Controls" as AppControls

Window {
    id: notice

    width: 520
    height: 282
    minimumWidth: 520
    maximumWidth: 520
    minimumHeight: 282
    maximumHeight: 282
    // A start made while the running instance closes, which did not end in the time this start waited for it.
    readonly property bool closing: typeof instanceClosing !== "undefined" && instanceClosing
    readonly property string heading: closing ? qsTr("Tallomer se închide") : qsTr("Tallomer este deja pornit")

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
                source: AppControls.OrvaneIcons.info
                color: AppControls.OrvaneTheme.brandBlue
            }
            Column {
                width: parent.width - 36 - 16 - 44
                spacing: 8
                AppControls.OrvaneLabel {
                    width: parent.width
                    text: notice.heading
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
                AppControls.OrvaneLabel {
                    width: parent.width
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    text: notice.closing
                          ? qsTr("Instanța pornită așteaptă ca imprimantele să termine de printat și apoi se închide.")
                          : qsTr("O altă instanță rulează deja, iar driverul fiscal continuă să funcționeze în fundal.")
                }
                AppControls.OrvaneLabel {
                    width: parent.width
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                    text: notice.closing
                          ? qsTr("Porniți din nou Tallomer după ce aplicația s-a închis.")
                          : qsTr("Pentru a deschide interfața existentă, folosește pictograma Tallomer din zona de notificări, lângă ceas.")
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
