import QtQuick
import QtQuick.Controls
import "Controls" as AppControls

AppControls.OrvanePage {
    id: page
    objectName: "GeneralSettings.qml"
    title: qsTr("Setări generale")

    readonly property var current: printers.currentPrinter
    readonly property bool newPrinter: current !== null && current.index === 0
    readonly property var editedPrinter: (current && current.index !== 0 && printers.currentPrinterCopy)
                                         ? printers.currentPrinterCopy : current
    // A new printer is edited in place; a saved one through its copy.
    readonly property var target: newPrinter ? current : editedPrinter
    readonly property bool fileMode: globalSettings.communicationType !== "server"

    readonly property var fileTypes: [
        { value: "tallomer", text: "Tallomer", extension: "bon", separator: ";" }, // no-tr: format names
        { value: "fprint", text: "FPrint", extension: "inp", separator: ";" }, // no-tr: format names
        { value: "fiscalNet", text: "FiscalNet", extension: "txt", separator: "^" }, // no-tr: format names
        { value: "succesDRV", text: "SuccessDRV", extension: "txt", separator: ";" }, // no-tr: format names
        { value: "json", text: "JSON", extension: "json", separator: ";" } // no-tr: format names
    ]

    printerWorking: editedPrinter ? editedPrinter.printerBusy : false

    function isDataInvalid() {
        return printers.validateSetupStep_General()
    }

    function chooseFileType(idx) {
        if (!target || idx < 0 || idx >= fileTypes.length)
            return
        const entry = fileTypes[idx]
        target.setFileType(entry.value)
        target.setFieldSeparator(entry.separator)
        target.setFileExtension(entry.extension)
    }

    Component.onCompleted: {
        if (current && current.index !== 0 && !printers.currentPrinterCopy)
            printers.copyCurrentPrinter()
        fileTypeBox.setValue(newPrinter || !editedPrinter ? "tallomer" : editedPrinter.fileType)
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 10
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 12

            AppControls.Card {
                width: parent.width
                height: firstCard.height + 32
                radius: 12
                elevationLevel: 1
                backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor
                Column {
                    id: firstCard
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    AppControls.OrvaneLabel {
                        text: page.fileMode ? qsTr("Date imprimantă și format fișiere")
                                            : qsTr("Date imprimantă și opțiuni de tipărire")
                        font.pixelSize: 15
                        font.bold: true
                    }
                    AppControls.OrvTextField {
                        id: nameField
                        objectName: "nameField"
                        width: parent.width
                        label: qsTr("Nume:")
                        txtText: page.current ? page.current.name : ""
                        onOrvaneEditingFinished: if (page.target) page.target.setName(txtText.trim())
                    }
                    AppControls.OrvComboBox {
                        id: fileTypeBox
                        objectName: "fileTypeBox"
                        visible: page.fileMode
                        width: parent.width
                        label: qsTr("Tip fișier:")
                        textRole: "text"
                        valueRole: "value"
                        comboModel: page.fileTypes
                        onOptionSelected: function(idx) { page.chooseFileType(idx) }
                    }
                    AppControls.OrvTextField {
                        objectName: "maxCharsField"
                        width: parent.width
                        label: qsTr("Număr maxim de caractere:")
                        toolTipText: qsTr("Verificați documentația pentru numărul maxim de caractere acceptat de modelul imprimantei. O valoare mai mare decât limita suportată va produce o eroare.")
                        inputMethodHints: Qt.ImhDigitsOnly
                        txtValidator: RegularExpressionValidator { regularExpression: /^[1-9]{0,1}\d{0,2}$/ }
                        txtText: page.target ? String(page.target.maxCharactersPerLine) : ""
                        onOrvaneEditingFinished: if (page.target) page.target.setMaxCharactersPerLine(Number(txtText))
                    }
                    AppControls.OrvTextField {
                        objectName: "extensionField"
                        visible: page.fileMode
                        width: parent.width
                        label: qsTr("Extensie fișier:")
                        txtText: page.target ? page.target.fileExtension : ""
                        onOrvaneEditingFinished: if (page.target) page.target.setFileExtension(txtText.trim())
                    }
                    AppControls.OrvTextField {
                        objectName: "separatorField"
                        visible: page.fileMode
                        width: parent.width
                        label: qsTr("Separator câmpuri:")
                        txtText: page.target ? page.target.fieldSeparator : ""
                        onOrvaneEditingFinished: if (page.target) page.target.setFieldSeparator(txtText.trim())
                    }
                }
            }

            AppControls.Card {
                width: parent.width
                height: optionsCard.height + 32
                radius: 12
                elevationLevel: 1
                backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor
                Column {
                    id: optionsCard
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    AppControls.OrvaneLabel {
                        text: qsTr("Opțiuni")
                        font.pixelSize: 15
                        font.bold: true
                    }
                    AppControls.AppSwitch {
                        objectName: "printAtStartupSwitch"
                        visible: page.fileMode
                        width: parent.width
                        text: qsTr("Printează bonurile la pornirea aplicației")
                        checked: page.target ? page.target.printAtStartup : false
                        onToggled: if (page.target) page.target.setPrintAtStartup(checked)
                    }
                    AppControls.AppSwitch {
                        objectName: "splitTextSwitch"
                        width: parent.width
                        text: qsTr("Împarte textul non-fiscal pe mai multe rânduri")
                        checked: page.target ? page.target.splitNonFiscalText : false
                        onToggled: if (page.target) page.target.setSplitNonFiscalText(checked)
                    }
                }
            }
        }
    }
}
