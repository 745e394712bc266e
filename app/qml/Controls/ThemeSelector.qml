import QtQuick

Item {
    id: selector

    property string currentValue: "blue"
    readonly property bool compact: width > 0 && width < 620

    signal selected(string themeId)

    function choose(themeId) {
        if (themeId === currentValue)
            return
        currentValue = themeId
        selected(themeId)
    }

    readonly property var themes: [
        { themeId: "light", label: qsTr("Clasică"), description: qsTr("Alb și gri"),
          headerStart: "#334155", headerEnd: "#64748B", surface: "#FFFFFF", text: "#111827", accent: "#FF9F1A" },
        { themeId: "blue", label: qsTr("Albastră"), description: qsTr("Tema Orvane"),
          headerStart: "#0B3F75", headerEnd: "#0F6FB9", surface: "#FFFFFF", text: "#152238", accent: "#FF9F1A" },
        { themeId: "dark", label: qsTr("Întunecată"), description: qsTr("Pentru lumină redusă"),
          headerStart: "#0D4F80", headerEnd: "#08192A", surface: "#142A43", text: "#F4FAFF", accent: "#FFB020" }
    ]

    implicitWidth: 720
    implicitHeight: compact ? 510 : 166

    Grid {
        id: grid
        anchors.fill: parent
        columns: selector.compact ? 1 : 3
        spacing: 12

        Repeater {
            model: selector.themes

            Rectangle {
                id: card
                required property var modelData
                required property int index
                readonly property bool isSelected: selector.currentValue === modelData.themeId
                readonly property bool highlighted: mouse.containsMouse || activeFocus

                objectName: "themeCard_" + modelData.themeId
                width: selector.compact ? grid.width : Math.max(180, (grid.width - 24) / 3)
                height: 162
                radius: 14
                activeFocusOnTab: true
                color: isSelected ? OrvaneTheme.orvaneSurface.hoverColor
                                  : (highlighted ? OrvaneTheme.orvaneButton.outlinedHoverColor
                                                 : OrvaneTheme.orvaneSurface.raisedColor)
                border.width: isSelected ? 2 : 1
                border.color: isSelected ? OrvaneTheme.brandOrange
                                         : (highlighted ? OrvaneTheme.brandBlue : OrvaneTheme.orvaneSurface.borderColor)
                Behavior on color { ColorAnimation { duration: 110 } }
                Behavior on border.color { ColorAnimation { duration: 110 } }

                Keys.onReturnPressed: selector.choose(modelData.themeId)
                Keys.onEnterPressed: selector.choose(modelData.themeId)
                Keys.onSpacePressed: selector.choose(modelData.themeId)

                Rectangle {
                    id: preview
                    readonly property int inset: card.isSelected ? 8 : 9
                    x: inset
                    y: inset
                    width: card.width - 2 * inset
                    height: 99
                    radius: 10
                    clip: true
                    color: "transparent"

                    OrvaneBackOfficeBackground {
                        anchors.fill: parent
                        themeName: card.modelData.themeId
                    }
                    Rectangle {
                        width: parent.width
                        height: 23
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: card.modelData.headerStart }
                            GradientStop { position: 1; color: card.modelData.headerEnd }
                        }
                        Rectangle {
                            x: 9
                            anchors.verticalCenter: parent.verticalCenter
                            width: 34; height: 4; radius: 2
                            color: "#FFFFFF"; opacity: 0.86
                        }
                    }
                    Rectangle {
                        x: 12
                        y: parent.height - height - 11
                        width: parent.width * 0.47
                        height: 50
                        radius: 7
                        color: card.modelData.surface
                        Column {
                            anchors.fill: parent
                            anchors.margins: 8
                            spacing: 6
                            Rectangle { width: parent.width * 0.64; height: 5; radius: 2; color: card.modelData.text; opacity: 0.80 }
                            Rectangle { width: parent.width; height: 4; radius: 2; color: card.modelData.text; opacity: 0.22 }
                            Rectangle { width: parent.width * 0.76; height: 4; radius: 2; color: card.modelData.text; opacity: 0.16 }
                        }
                    }
                    Rectangle {
                        x: parent.width - width - 12
                        y: parent.height - height - 11
                        width: 54; height: 22; radius: 6
                        color: card.modelData.accent
                        Rectangle {
                            anchors.centerIn: parent
                            width: 25; height: 4; radius: 2
                            color: "#FFFFFF"; opacity: 0.9
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: "transparent"
                        border.width: 1
                        border.color: Qt.rgba(0, 0, 0, 0.12)
                    }
                }

                Row {
                    x: 12
                    y: preview.y + preview.height + 10
                    width: card.width - 24
                    spacing: 10

                    Rectangle {
                        width: 24; height: 24; radius: 12
                        anchors.verticalCenter: parent.verticalCenter
                        color: card.isSelected ? OrvaneTheme.brandOrange : "transparent"
                        border.width: card.isSelected ? 0 : 1.5
                        border.color: OrvaneTheme.orvaneSurface.fieldBorderColor
                        ThemedIcon {
                            anchors.centerIn: parent
                            visible: card.isSelected
                            width: 14; height: 14
                            source: OrvaneIcons.success
                            color: "#FFFFFF"
                        }
                    }
                    Column {
                        width: parent.width - 34
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            width: parent.width
                            text: card.modelData.label
                            font.family: OrvaneTheme.fontFamily
                            font.pixelSize: 13
                            font.weight: card.isSelected ? Font.DemiBold : Font.Medium
                            color: OrvaneTheme.orvaneSurface.textColor
                            elide: Text.ElideRight
                        }
                        Text {
                            width: parent.width
                            text: card.modelData.description
                            font.family: OrvaneTheme.fontFamily
                            font.pixelSize: 10
                            color: OrvaneTheme.orvaneSurface.subtleTextColor
                            elide: Text.ElideRight
                        }
                    }
                }

                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onPressed: card.forceActiveFocus()
                    onClicked: selector.choose(card.modelData.themeId)
                }
            }
        }
    }
}
