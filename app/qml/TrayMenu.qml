import QtQuick
import QtQuick.Window
import "Controls" as AppControls

// The tray's own menu window; a fixed light palette whatever the window's theme.
Window {
    id: menu

    property bool updateAvailable: false
    property string availableVersion: ""

    signal showRequested()
    signal quitRequested()
    signal updatesRequested()

    width: 284
    height: 194
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.Tool | Qt.NoDropShadowWindowHint
    color: "transparent"

    function openAt(position) {
        if (position) {
            x = position.x
            y = position.y
        }
        show()
        raise()
        requestActivate()
    }

    onActiveChanged: if (!active) hide()

    component MenuRow: Rectangle {
        id: row
        property string icon
        property color iconColor: "#0F6FB9"
        property string title
        property string description
        signal chosen()
        width: parent ? parent.width : 0
        height: 52
        radius: 10
        color: rowMouse.pressed ? "#D8E8F7" : (rowMouse.containsMouse ? "#E8F4FF" : "transparent")
        Rectangle {
            id: tile
            x: 6
            width: 36; height: 36; radius: 10
            anchors.verticalCenter: parent.verticalCenter
            color: "#F4F9FF"
            border.width: 1
            border.color: "#D8E8F7"
            AppControls.ThemedIcon {
                anchors.centerIn: parent
                width: 20; height: 20
                source: row.icon
                color: row.iconColor
            }
        }
        Column {
            anchors.left: tile.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Text { text: row.title; color: "#152238"; font.family: AppControls.OrvaneTheme.fontFamily; font.pixelSize: 14; font.weight: Font.DemiBold }
            Text { text: row.description; color: "#6B7C93"; font.family: AppControls.OrvaneTheme.fontFamily; font.pixelSize: 11; elide: Text.ElideRight; width: parent.width }
        }
        MouseArea {
            id: rowMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: row.chosen()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "#FFFFFF"
        border.width: 1
        border.color: "#D8E8F7"

        Column {
            anchors.fill: parent
            anchors.margins: 10
            spacing: 4

            Item {
                width: parent.width
                height: 49
                Rectangle {
                    id: logoTile
                    width: 40; height: 40; radius: 10
                    anchors.verticalCenter: parent.verticalCenter
                    color: "#E8F4FF"
                    Image {
                        anchors.centerIn: parent
                        source: "qrc:/qml/icon/tallomer-app.svg"
                        width: 30; height: 30
                        sourceSize: Qt.size(60, 60)
                    }
                }
                Column {
                    anchors.left: logoTile.right
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    Text { text: "Tallomer"; color: "#152238"; font.family: AppControls.OrvaneTheme.fontFamily; font.pixelSize: 15; font.weight: Font.Bold } // no-tr: product name
                    Text { text: qsTr("DRIVER IMPRIMANTE"); color: "#6B7C93"; font.family: AppControls.OrvaneTheme.fontFamily; font.pixelSize: 10; font.letterSpacing: 0.6 }
                }
                Rectangle {
                    objectName: "updateBadge"
                    visible: menu.updateAvailable
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    height: 24
                    width: badgeText.implicitWidth + 16
                    radius: 12
                    color: "#FF9F1A"
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: qsTr("Update %1").arg(menu.availableVersion)
                        color: "#FFFFFF"
                        font.family: AppControls.OrvaneTheme.fontFamily
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                    MouseArea {
                        id: badgeMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            menu.hide()
                            menu.updatesRequested()
                        }
                    }
                    AppControls.OrvToolTip {
                        visible: badgeMouse.containsMouse
                        text: qsTr("Deschide actualizările")
                    }
                }
            }

            Rectangle { width: parent.width; height: 1; color: "#D8E8F7" }

            MenuRow {
                objectName: "showRow"
                icon: AppControls.OrvaneIcons.printer
                title: qsTr("Arată aplicația")
                description: qsTr("Administrare imprimante fiscale")
                onChosen: {
                    menu.hide()
                    menu.showRequested()
                }
            }
            MenuRow {
                objectName: "quitRow"
                icon: AppControls.OrvaneIcons.close
                iconColor: "#B42318"
                title: qsTr("Închide aplicația")
                description: qsTr("Oprește driverul Tallomer")
                onChosen: {
                    menu.hide()
                    menu.quitRequested()
                }
            }
        }
    }
}
