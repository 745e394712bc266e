import QtQuick
import QtQuick.Controls
import "Controls" as AppControls

Popup {
    id: popup
    objectName: "receiptTextEditorPopup"

    property int textAlignment: 1
    property alias text: editor.text
    property alias boldChecked: boldBox.checked
    property alias italicChecked: italicBox.checked
    property alias underlineChecked: underlineBox.checked
    property alias doubleHeightChecked: doubleHeightBox.checked
    property alias headerChecked: headerBox.checked
    property alias footerChecked: footerBox.checked
    readonly property bool canPrint: editor.text.trim() !== ""
    readonly property int maxCharacters: 4000
    readonly property int charactersPerLine: printers.currentPrinter ? printers.currentPrinter.maxCharactersPerLine : 0
    readonly property string errorText: (typeof validation !== "undefined" && validation.hasError)
                                        ? validation.errors.join("\n") : ""

    function clearEditor() {
        editor.text = ""
        textAlignment = 1
        boldBox.checked = false
        italicBox.checked = false
        underlineBox.checked = false
        doubleHeightBox.checked = false
        headerBox.checked = true
        footerBox.checked = true
    }

    function printText() {
        if (!canPrint)
            return false
        const ok = printers.printNonFiscalText(editor.text, textAlignment, boldBox.checked, italicBox.checked,
                                               underlineBox.checked, doubleHeightBox.checked, headerBox.checked,
                                               footerBox.checked)
        if (ok)
            popup.close()
        return ok
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    width: parent ? Math.min(860, parent.width - 32) : 860
    height: parent ? Math.min(610, parent.height - 32) : 610
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 18

    onOpened: editor.forceActiveFocus()

    Overlay.modal: Rectangle {
        color: AppControls.OrvaneTheme.isDark ? "#99081726" : "#66152238"
    }

    background: Rectangle {
        radius: 10
        color: AppControls.OrvaneTheme.orvaneDialog.backgroundColor
        border.width: 1
        border.color: AppControls.OrvaneTheme.orvaneDialog.borderColor
    }

    component StyleBox: CheckBox {
        id: box
        font.family: AppControls.OrvaneTheme.fontFamily
        contentItem: Text {
            leftPadding: box.indicator.width + box.spacing
            text: box.text
            font: box.font
            color: AppControls.OrvaneTheme.orvaneSurface.textColor
            verticalAlignment: Text.AlignVCenter
        }
    }

    contentItem: Item {
        Row {
            id: header
            width: parent.width
            height: 44
            spacing: 12
            AppControls.ThemedIcon {
                width: 28
                height: 28
                anchors.verticalCenter: parent.verticalCenter
                source: AppControls.OrvaneIcons.receiptText
                color: AppControls.OrvaneTheme.brandBlue
            }
            Column {
                width: parent.width - 28 - 12 - 40 - 12
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: qsTr("Text pe bon")
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pointSize: 15
                    font.bold: true
                    color: AppControls.OrvaneTheme.orvaneSurface.textColor
                }
                Text {
                    width: parent.width
                    elide: Text.ElideRight
                    opacity: 0.72
                    text: qsTr("Tipărește un bon nefiscal cu text liber; articolele și formatul fiscal nu sunt modificate.")
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pointSize: 9
                    color: AppControls.OrvaneTheme.orvaneSurface.textColor
                }
            }
            AppControls.IconButton {
                objectName: "editorClose"
                width: 40
                height: 40
                anchors.verticalCenter: parent.verticalCenter
                icon: AppControls.OrvaneIcons.close
                onClicked: popup.close()
            }
        }

        Item {
            id: body
            anchors.top: header.bottom
            anchors.topMargin: 12
            anchors.bottom: footer.top
            anchors.bottomMargin: 12
            width: parent.width

            Column {
                id: leftColumn
                width: Math.floor(parent.width * 3 / 5) - 12
                height: parent.height
                spacing: 8

                Text {
                    text: qsTr("Text")
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.weight: Font.DemiBold
                    color: AppControls.OrvaneTheme.orvaneSurface.textColor
                }
                Rectangle {
                    width: parent.width
                    height: parent.height - 250
                    radius: 8
                    color: AppControls.OrvaneTheme.orvaneTextBox.backgroundColor
                    border.width: editor.activeFocus ? 2 : 1
                    border.color: editor.activeFocus ? AppControls.OrvaneTheme.orvaneTextBox.focusBorderColor
                                                     : AppControls.OrvaneTheme.orvaneTextBox.borderColor
                    ScrollView {
                        anchors.fill: parent
                        anchors.margins: 2
                        TextArea {
                            id: editor
                            objectName: "editorText"
                            wrapMode: TextEdit.Wrap
                            placeholderText: qsTr("Scrie aici mesajul care va apărea pe bonul nefiscal...")
                            placeholderTextColor: AppControls.OrvaneTheme.orvaneTextBox.placeholderColor
                            color: AppControls.OrvaneTheme.orvaneTextBox.textColor
                            font.family: AppControls.OrvaneTheme.fontFamily
                            background: null
                            onTextChanged: {
                                if (length > popup.maxCharacters) {
                                    const position = Math.min(cursorPosition, popup.maxCharacters)
                                    text = text.substring(0, popup.maxCharacters)
                                    cursorPosition = position
                                }
                            }
                        }
                    }
                }
                Text {
                    objectName: "editorCounter"
                    anchors.right: parent.right
                    text: qsTr("%1 / 4000 caractere · %2 caractere pe rând").arg(editor.length).arg(popup.charactersPerLine)
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 11
                    color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                }
                Row {
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Aliniere:")
                        font.family: AppControls.OrvaneTheme.fontFamily
                        color: AppControls.OrvaneTheme.orvaneSurface.textColor
                    }
                    Repeater {
                        model: [qsTr("Stânga"), qsTr("Centru"), qsTr("Dreapta")]
                        AppControls.OrvButton {
                            required property int index
                            required property string modelData
                            objectName: "alignButton" + index
                            height: 36
                            text: modelData
                            variant: popup.textAlignment === index ? "primary" : "outlined"
                            onClicked: popup.textAlignment = index
                        }
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    StyleBox { id: boldBox; objectName: "boldBox"; text: qsTr("Aldin") }
                    StyleBox { id: italicBox; objectName: "italicBox"; text: qsTr("Cursiv") }
                    StyleBox { id: underlineBox; objectName: "underlineBox"; text: qsTr("Subliniat") }
                    StyleBox { id: doubleHeightBox; objectName: "doubleHeightBox"; text: qsTr("Înălțime dublă") }
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    StyleBox { id: headerBox; objectName: "headerBox"; text: qsTr("Antet imprimantă"); checked: true }
                    StyleBox { id: footerBox; objectName: "footerBox"; text: qsTr("Subsol imprimantă"); checked: true }
                }
            }

            Column {
                anchors.right: parent.right
                width: Math.max(250, parent.width - leftColumn.width - 24)
                height: parent.height
                spacing: 8
                Text {
                    text: qsTr("Previzualizare")
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.weight: Font.DemiBold
                    color: AppControls.OrvaneTheme.orvaneSurface.textColor
                }
                Rectangle {
                    width: parent.width
                    height: parent.height - 30
                    color: "#FFFFFF"
                    border.color: "#d8d8d8"
                    border.width: 1
                    Flickable {
                        anchors.fill: parent
                        anchors.margins: 12
                        clip: true
                        contentHeight: preview.height
                        boundsBehavior: Flickable.StopAtBounds
                        Column {
                            id: preview
                            width: parent.width
                            spacing: 10
                            Text {
                                visible: headerBox.checked
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: qsTr("— ANTET IMPRIMANTĂ —")
                                color: "#777777"
                                font.pixelSize: 10
                            }
                            Text {
                                objectName: "previewText"
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: editor.text === "" ? qsTr("Textul va apărea aici") : editor.text
                                color: editor.text === "" ? "#999999" : "#111111"
                                font.pixelSize: doubleHeightBox.checked ? 18 : 12
                                font.bold: boldBox.checked
                                font.italic: italicBox.checked
                                font.underline: underlineBox.checked
                                horizontalAlignment: popup.textAlignment === 0 ? Text.AlignLeft
                                                   : popup.textAlignment === 2 ? Text.AlignRight : Text.AlignHCenter
                            }
                            Text {
                                visible: footerBox.checked
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: qsTr("— SUBSOL IMPRIMANTĂ —")
                                color: "#777777"
                                font.pixelSize: 10
                            }
                        }
                    }
                }
            }
        }

        Item {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            height: 44
            // A refused text keeps the editor open; the reason is shown here, the error dialog stays hidden.
            Text {
                objectName: "editorError"
                anchors.left: parent.left
                anchors.right: footerButtons.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                visible: popup.opened && popup.errorText !== ""
                text: popup.errorText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: AppControls.OrvaneTheme.fontFamily
                font.pixelSize: 12
                color: AppControls.OrvaneTheme.orvaneLabel.textColorError
            }
            Row {
                id: footerButtons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                AppControls.OrvButton {
                    objectName: "editorClear"
                    height: 40
                    variant: "outlined"
                    text: qsTr("Golește")
                    onClicked: popup.clearEditor()
                }
                AppControls.OrvButton {
                    objectName: "editorCancel"
                    height: 40
                    variant: "outlined"
                    text: qsTr("Renunță")
                    onClicked: popup.close()
                }
                AppControls.OrvButton {
                    objectName: "editorPrint"
                    height: 40
                    text: qsTr("Tipărește")
                    enabled: popup.canPrint
                    onClicked: popup.printText()
                }
            }
        }
    }
}
