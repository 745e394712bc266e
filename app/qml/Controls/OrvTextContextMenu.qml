import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

Popup {
    id: menu

    property var editor: null

    function openFor(targetEditor, localX, localY) {
        editor = targetEditor
        const host = Overlay.overlay
        const p = host && targetEditor ? targetEditor.mapToItem(host, localX, localY) : Qt.point(localX, localY)
        const hostWidth = host ? host.width : width
        const hostHeight = host ? host.height : height
        x = Math.max(8, Math.min(p.x, hostWidth - width - 8))
        y = Math.max(8, Math.min(p.y, hostHeight - height - 8))
        open()
    }

    parent: Overlay.overlay
    width: 190
    height: 121
    padding: 6
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Item {
        DropShadow {
            anchors.fill: bg
            source: bg
            color: "#30000000"
            radius: 0.32 * 32
            samples: 21
            verticalOffset: 4
            transparentBorder: true
        }
        Rectangle {
            id: bg
            anchors.fill: parent
            radius: 10
            color: OrvaneTheme.orvaneSurface.raisedColor
            border.width: 1
            border.color: OrvaneTheme.orvaneSurface.borderColor
        }
    }

    component MenuRow: Rectangle {
        id: row
        property string icon
        property string label
        signal chosen()
        width: parent ? parent.width : 0
        height: 39
        radius: 7
        color: rowMouse.containsMouse ? OrvaneTheme.orvaneSurface.hoverColor : "transparent"
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            spacing: 10
            ThemedIcon {
                width: 19; height: 19
                source: row.icon
                color: OrvaneTheme.orvaneButton.iconColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: row.label
                font.family: OrvaneTheme.fontFamily
                color: OrvaneTheme.orvaneSurface.textColor
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MouseArea {
            id: rowMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: row.chosen()
        }
    }

    contentItem: Column {
        Text {
            height: 26
            verticalAlignment: Text.AlignVCenter
            text: qsTr("Acțiuni text")
            font.family: OrvaneTheme.fontFamily
            font.pointSize: 8.5
            font.bold: true
            font.letterSpacing: 0.5
            color: OrvaneTheme.orvaneSurface.subtleTextColor
            leftPadding: 8
        }
        Rectangle {
            width: parent.width
            height: 1
            color: OrvaneTheme.orvaneSurface.borderColor
        }
        MenuRow {
            objectName: "selectAllRow"
            icon: OrvaneIcons.selectAll
            label: qsTr("Selectează tot")
            onChosen: {
                if (menu.editor)
                    menu.editor.selectAll()
                menu.close()
            }
        }
        MenuRow {
            objectName: "copyRow"
            icon: OrvaneIcons.copy
            label: qsTr("Copiază")
            onChosen: {
                if (menu.editor) {
                    if (menu.editor.selectedText === "")
                        menu.editor.selectAll()
                    menu.editor.copy()
                }
                menu.close()
            }
        }
    }
}
