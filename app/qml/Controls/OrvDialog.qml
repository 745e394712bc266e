import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

Popup {
    id: dialog

    readonly property int typeInfo: 0
    readonly property int typeWarning: 1
    readonly property int typeError: 2
    readonly property int typeQuestion: 3
    readonly property int modeOk: 0
    readonly property int modeYesNo: 1
    readonly property int modeSaveDiscardCancel: 2
    readonly property int modeConfirmCancel: 3
    readonly property int modeNone: 4

    property string title: ""
    property string message: ""
    property int messageType: typeInfo
    property int buttonMode: modeOk
    property bool showYesNo: false
    property string okText: ""
    property string yesText: ""
    property string noText: ""
    property string saveText: ""
    property string discardText: ""
    property string cancelText: ""
    property string confirmText: ""
    property bool saveVisible: true
    property string themeName: "light"

    readonly property int effectiveMode: showYesNo ? modeYesNo : buttonMode
    readonly property bool threeButtons: effectiveMode === modeSaveDiscardCancel
    readonly property bool compactButtons: threeButtons && width < 620
    readonly property real hostWidth: parent ? parent.width : 800
    readonly property int footerHeight: effectiveMode === modeNone ? 0 : (compactButtons ? 158 : 72)

    signal okClicked()
    signal yesClicked()
    signal noClicked()
    signal saveClicked()
    signal discardClicked()
    signal cancelClicked()
    signal confirmClicked()

    function textOr(custom, fallback) { return custom !== "" ? custom : fallback }
    function finish(signalToEmit) {
        close()
        signalToEmit()
    }

    parent: Overlay.overlay
    width: Math.min(threeButtons ? 720 : 480, hostWidth * 0.92)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 130; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 90; easing.type: Easing.InCubic }
    }

    background: Item {
        DropShadow {
            anchors.fill: card
            source: card
            color: Qt.rgba(0, 0, 0, 0.32)
            radius: 0.48 * 32
            samples: 33
            verticalOffset: 8
            transparentBorder: true
        }
        Rectangle {
            id: card
            anchors.fill: parent
            radius: 12
            color: OrvaneTheme.orvaneDialog.backgroundColor
            border.width: 1
            border.color: OrvaneTheme.orvaneDialog.borderColor
        }
    }

    contentItem: Column {
        id: column

        Rectangle {
            id: header
            width: parent.width
            height: 58
            radius: 12
            gradient: headerGradient
            Gradient {
                id: headerGradient
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: OrvaneTheme.orvaneHeader.gradientStart }
                GradientStop { position: 0.56; color: OrvaneTheme.orvaneHeader.gradientMiddle }
                GradientStop { position: 1; color: OrvaneTheme.orvaneHeader.gradientEnd }
            }
            // Square lower corners: only the top of the header is rounded.
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 12
                gradient: headerGradient
            }
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 18
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                ThemedIcon {
                    objectName: "dialogIcon"
                    width: 24; height: 24
                    anchors.verticalCenter: parent.verticalCenter
                    source: dialog.messageType === dialog.typeError ? OrvaneIcons.error
                          : dialog.messageType === dialog.typeWarning ? OrvaneIcons.warning
                          : dialog.messageType === dialog.typeQuestion ? OrvaneIcons.question
                          : OrvaneIcons.info
                    color: dialog.messageType === dialog.typeError ? "#FF8A80" : OrvaneTheme.orvaneHeader.textColor
                }
                Text {
                    objectName: "dialogTitle"
                    width: parent.width - 36
                    anchors.verticalCenter: parent.verticalCenter
                    text: dialog.title !== "" ? dialog.title : "Tallomer" // no-tr: product name
                    font.family: OrvaneTheme.fontFamily
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: OrvaneTheme.orvaneHeader.textColor
                    elide: Text.ElideRight
                }
            }
        }

        Item {
            width: parent.width
            height: Math.max(120, messageText.implicitHeight + 48)
            Text {
                id: messageText
                objectName: "dialogMessage"
                anchors.centerIn: parent
                width: parent.width - 48
                text: dialog.message
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                lineHeight: 1.18
                font.family: OrvaneTheme.fontFamily
                font.pixelSize: 14
                color: OrvaneTheme.orvaneDialog.textColor
            }
        }

        Rectangle {
            objectName: "dialogFooter"
            width: parent.width
            height: dialog.footerHeight
            visible: height > 0
            color: OrvaneTheme.orvaneDialog.footerColor
            radius: 12
            Rectangle {
                width: parent.width
                height: 12
                color: parent.color
            }
            Rectangle {
                width: parent.width
                height: 1
                color: OrvaneTheme.orvaneDialog.borderColor
            }

            Row {
                visible: !dialog.threeButtons
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                layoutDirection: Qt.LeftToRight

                OrvButton {
                    objectName: "okButton"
                    visible: dialog.effectiveMode === dialog.modeOk
                    variant: "primary"
                    iconSource: OrvaneIcons.success
                    text: dialog.textOr(dialog.okText, qsTr("Confirmă"))
                    width: Math.max(104, implicitWidth)
                    onClicked: dialog.finish(dialog.okClicked)
                }
                OrvButton {
                    objectName: "noButton"
                    visible: dialog.effectiveMode === dialog.modeYesNo
                    variant: "outlined"
                    iconSource: OrvaneIcons.close
                    text: dialog.textOr(dialog.noText, qsTr("Nu"))
                    width: Math.max(96, implicitWidth)
                    onClicked: dialog.finish(dialog.noClicked)
                }
                OrvButton {
                    objectName: "yesButton"
                    visible: dialog.effectiveMode === dialog.modeYesNo
                    variant: "primary"
                    iconSource: OrvaneIcons.success
                    text: dialog.textOr(dialog.yesText, qsTr("Da"))
                    width: Math.max(96, implicitWidth)
                    onClicked: dialog.finish(dialog.yesClicked)
                }
                OrvButton {
                    objectName: "cancelConfirmButton"
                    visible: dialog.effectiveMode === dialog.modeConfirmCancel
                    variant: "outlined"
                    iconSource: OrvaneIcons.close
                    text: dialog.textOr(dialog.cancelText, qsTr("Nu"))
                    width: Math.max(96, implicitWidth)
                    onClicked: dialog.finish(dialog.cancelClicked)
                }
                OrvButton {
                    objectName: "confirmButton"
                    visible: dialog.effectiveMode === dialog.modeConfirmCancel
                    variant: "danger"
                    iconSource: OrvaneIcons.del
                    text: dialog.textOr(dialog.confirmText, qsTr("Da"))
                    width: Math.max(108, implicitWidth)
                    onClicked: dialog.finish(dialog.confirmClicked)
                }
            }

            Grid {
                id: threeGrid
                visible: dialog.threeButtons
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 18
                anchors.topMargin: 12
                anchors.bottomMargin: 12
                columns: dialog.compactButtons ? 1 : (dialog.saveVisible ? 3 : 2)
                columnSpacing: 10
                rowSpacing: 8
                readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns

                OrvButton {
                    objectName: "cancelButton"
                    width: threeGrid.cellWidth
                    variant: "outlined"
                    iconSource: OrvaneIcons.close
                    text: dialog.textOr(dialog.cancelText, qsTr("Renunță"))
                    onClicked: dialog.finish(dialog.cancelClicked)
                }
                OrvButton {
                    objectName: "discardButton"
                    width: threeGrid.cellWidth
                    variant: "danger"
                    iconSource: OrvaneIcons.exit
                    text: dialog.textOr(dialog.discardText, qsTr("Ieșire"))
                    onClicked: dialog.finish(dialog.discardClicked)
                }
                OrvButton {
                    objectName: "saveButton"
                    visible: dialog.saveVisible
                    width: threeGrid.cellWidth
                    variant: "primary"
                    iconSource: OrvaneIcons.save
                    text: dialog.textOr(dialog.saveText, qsTr("Salvează"))
                    onClicked: dialog.finish(dialog.saveClicked)
                }
            }
        }
    }
}
