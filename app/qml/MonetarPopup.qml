import QtQuick
import QtQuick.Controls
import "Controls" as AppControls

Popup {
    id: popup
    objectName: "monetarPopup"

    property string icon: ""
    property string title: "Title" // no-tr: every host sets its own
    property int txtFontPointSize: 12
    property bool descriptionVisible: true
    property int btnFontPointSize: 10
    property string buttonNoText: "No" // no-tr: every host sets its own
    property string buttonYesText: "Yes" // no-tr: every host sets its own
    property bool closeOnYes: true
    property var valueValidator: null
    property string subtitle: qsTr("Introduceți suma care va fi înregistrată de imprimanta fiscală.")

    property string errorText: ""
    property alias valueText: valueField.txtText
    property alias descriptionText: descriptionField.txtText

    signal dialogResponse(string value, string desc)

    function clearText() {
        valueField.txtText = ""
        descriptionField.txtText = ""
    }

    function confirm() {
        popup.dialogResponse(valueField.txtText, descriptionField.txtText)
        if (closeOnYes) {
            popup.close()
            clearText()
        }
    }

    z: 50
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    width: parent ? Math.min(440, parent.width - 24) : 440
    padding: 20
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0

    onOpened: valueField.innerTextBox.forceActiveFocus()

    Overlay.modal: Rectangle {
        color: AppControls.OrvaneTheme.isDark ? "#99081726" : "#66152238"
    }

    background: AppControls.Card {
        backgroundColor: AppControls.OrvaneTheme.orvaneDialog.backgroundColor
        floatingLabelSurfaceColor: AppControls.OrvaneTheme.orvaneDialog.backgroundColor
        borderColor: AppControls.OrvaneTheme.orvaneDialog.borderColor
        borderWidth: 1
        radius: 16
        elevationLevel: 4
    }

    contentItem: Column {
        spacing: 14
        readonly property color floatingLabelSurfaceColor: AppControls.OrvaneTheme.orvaneDialog.backgroundColor

        Row {
            width: parent.width
            spacing: 12
            Rectangle {
                width: 48
                height: 48
                radius: 12
                color: AppControls.OrvaneTheme.brandBlue
                AppControls.ThemedIcon {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    source: popup.icon !== "" ? popup.icon : AppControls.OrvaneIcons.monetarAdd
                    color: "#FFFFFF"
                }
            }
            Column {
                width: parent.width - 60
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "monetarTitle"
                    width: parent.width
                    text: popup.title
                    elide: Text.ElideRight
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: AppControls.OrvaneTheme.orvaneDialog.textColor
                }
                Text {
                    objectName: "monetarSubtitle"
                    width: parent.width
                    text: popup.subtitle
                    wrapMode: Text.Wrap
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 11
                    color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                }
            }
        }
        Rectangle {
            width: parent.width
            height: 1
            color: AppControls.OrvaneTheme.orvaneDialog.borderColor
        }
        AppControls.OrvTextField {
            id: valueField
            objectName: "monetarValue"
            width: parent.width
            height: 48
            label: qsTr("Valoare (lei)")
            txtFontPointSize: popup.txtFontPointSize
            txtValidator: popup.valueValidator
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            // A refusal was about the amount that was sent; a new amount has not been refused.
            onTxtTextChanged: popup.errorText = ""
        }
        AppControls.OrvTextField {
            id: descriptionField
            objectName: "monetarDescription"
            visible: popup.descriptionVisible
            width: parent.width
            height: 48
            label: qsTr("Descriere")
            txtFontPointSize: popup.txtFontPointSize
        }
        // The host's reason for a refused amount: the status page hides the global error dialog.
        Text {
            objectName: "monetarError"
            visible: popup.errorText !== ""
            width: parent.width
            text: popup.errorText
            wrapMode: Text.Wrap
            font.family: AppControls.OrvaneTheme.fontFamily
            font.pixelSize: 12
            color: AppControls.OrvaneTheme.orvaneLabel.textColorError
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            AppControls.OrvButton {
                objectName: "monetarNo"
                width: 120
                height: 42
                variant: "outlined"
                text: popup.buttonNoText
                font.pointSize: popup.btnFontPointSize
                onClicked: {
                    popup.close()
                    popup.clearText()
                }
            }
            AppControls.OrvButton {
                objectName: "monetarYes"
                width: 120
                height: 42
                text: popup.buttonYesText
                font.pointSize: popup.btnFontPointSize
                onClicked: popup.confirm()
            }
        }
    }
}
