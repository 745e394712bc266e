import QtQuick

Item {
    id: root

    property bool running: false
    property color dotColor: OrvaneTheme.brandBlue

    implicitWidth: 24
    implicitHeight: 24
    visible: running

    Item {
        id: spinner
        anchors.centerIn: parent
        width: 24
        height: 24

        Repeater {
            model: 8
            Rectangle {
                required property int index
                width: 4
                height: 4
                radius: 2
                color: root.dotColor
                opacity: (index + 1) / 8
                x: spinner.width / 2 + 9 * Math.cos(index * Math.PI / 4) - 2
                y: spinner.height / 2 + 9 * Math.sin(index * Math.PI / 4) - 2
            }
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.running && root.visible
        }
    }
}
