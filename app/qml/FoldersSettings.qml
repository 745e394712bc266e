import QtQuick
import QtQuick.Controls
import Qt.labs.platform as Platform
import "Controls" as AppControls

AppControls.OrvanePage {
    id: page
    objectName: "FoldersSettings.qml"
    title: qsTr("Setări foldere")

    readonly property var current: printers.currentPrinter
    readonly property var editedPrinter: (current && current.index !== 0 && printers.currentPrinterCopy)
                                         ? printers.currentPrinterCopy : current
    readonly property bool fileMode: globalSettings.communicationType !== "server"
    readonly property bool jsonFormat: editedPrinter ? editedPrinter.fileType === "json" : false

    property string folderTarget: ""
    property string fileTarget: ""

    printerWorking: editedPrinter ? editedPrinter.printerBusy : false

    function isDataInvalid() {
        return printers.validateSetupStep_Folders()
    }

    function localPath(url) {
        const text = String(url)
        return text.startsWith("file://") ? decodeURIComponent(text.substring(7)) : text
    }

    readonly property var folderRows: [
        { key: "main", label: qsTr("Director primar:"), tooltip: qsTr("Alege directorul principal"),
          dialog: qsTr("Alegeți directorul principal") },
        { key: "new", label: qsTr("Director creare bonuri:"), tooltip: qsTr("Alege directorul pentru crearea bonurilor"),
          dialog: qsTr("Alegeți directorul pentru crearea bonurilor") },
        { key: "issue", label: qsTr("Director bonuri emise:"), tooltip: qsTr("Alege directorul pentru bonurile emise"),
          dialog: qsTr("Alegeți directorul pentru mutarea bonurilor emise") },
        { key: "err", label: qsTr("Director bonuri eronate:"), tooltip: qsTr("Alege directorul pentru bonurile eronate"),
          dialog: qsTr("Alegeți directorul pentru mutarea bonurilor eronate") },
        { key: "anaf", label: qsTr("Director ANAF:"), tooltip: qsTr("Alege directorul ANAF"),
          dialog: qsTr("Alegeți directorul pentru descărcarea fișierelor ANAF") }
    ]

    function folderValue(key) {
        const p = editedPrinter
        if (!p)
            return ""
        switch (key) {
        case "main": return p.mainDirectory
        case "new": return p.newOrderDirectory
        case "issue": return p.issueOrderDirectory
        case "err": return p.errOrderDirectory
        case "anaf": return p.anafDirectory
        }
        return ""
    }

    function applyFolder(key, path) {
        const p = editedPrinter
        if (!p)
            return
        switch (key) {
        case "main": p.setMainDirectory(path, false); break
        case "new": p.setNewOrderDirectory(path); break
        case "issue": p.setIssueOrderDirectory(path); break
        case "err": p.setErrOrderDirectory(path); break
        case "anaf": p.setAnafDirectory(path); break
        }
    }

    function applyFile(key, path) {
        const p = editedPrinter
        if (!p)
            return
        if (key === "answer")
            p.setAnswerFile(path)
        else if (key === "error")
            p.setErrFile(path)
    }

    function chooseFolder(row) {
        folderTarget = row.key
        folderDialog.title = row.dialog !== "" ? row.dialog : qsTr("Alegeți directorul")
        folderDialog.open()
    }

    function chooseFile(key, title) {
        fileTarget = key
        fileDialog.title = title !== "" ? title : qsTr("Alegeți fișierul")
        fileDialog.open()
    }

    Platform.FolderDialog {
        id: folderDialog
        title: qsTr("Alegeți directorul")
        onAccepted: page.applyFolder(page.folderTarget, page.localPath(folder))
    }

    Platform.FileDialog {
        id: fileDialog
        title: qsTr("Alegeți fișierul")
        fileMode: Platform.FileDialog.OpenFile
        nameFilters: [qsTr("Toate fișierele (*.*)")]
        onAccepted: page.applyFile(page.fileTarget, page.localPath(file))
    }

    component PathRow: Row {
        id: pathRow
        property string label: ""
        property string value: ""
        property string tooltip: ""
        signal choose()
        width: parent ? parent.width : 300
        spacing: 8
        AppControls.OrvTextField {
            objectName: "pathField"
            width: parent.width - 48
            readOnly: true
            label: pathRow.label
            txtText: pathRow.value
        }
        AppControls.IconButton {
            objectName: "pathButton"
            width: 40
            height: 40
            anchors.verticalCenter: parent.verticalCenter
            icon: AppControls.OrvaneIcons.openFolder
            tooltip: pathRow.tooltip
            onClicked: pathRow.choose()
        }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 10
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        visible: page.fileMode

        Column {
            id: column
            width: parent.width
            spacing: 12

            AppControls.Card {
                width: parent.width
                height: foldersColumn.height + 32
                radius: 12
                elevationLevel: 1
                backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor
                Column {
                    id: foldersColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 10
                    AppControls.OrvaneLabel {
                        text: qsTr("Directoare")
                        font.pixelSize: 15
                        font.bold: true
                    }
                    Repeater {
                        model: page.folderRows
                        PathRow {
                            required property var modelData
                            objectName: "folderRow_" + modelData.key
                            label: modelData.label
                            tooltip: modelData.tooltip
                            value: page.folderValue(modelData.key)
                            onChoose: page.chooseFolder(modelData)
                        }
                    }
                }
            }

            AppControls.Card {
                width: parent.width
                height: filesColumn.height + 32
                radius: 12
                elevationLevel: 1
                backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor
                Column {
                    id: filesColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 10
                    AppControls.OrvaneLabel {
                        text: qsTr("Fișiere")
                        font.pixelSize: 15
                        font.bold: true
                    }
                    PathRow {
                        objectName: "answerFileRow"
                        label: qsTr("Fișier răspuns:")
                        tooltip: qsTr("Alege fișierul de răspuns")
                        value: page.editedPrinter ? page.editedPrinter.answerFile : ""
                        onChoose: page.chooseFile("answer", qsTr("Alegeți fișierul de răspuns"))
                    }
                    AppControls.AppSwitch {
                        objectName: "fileNameSwitch"
                        visible: !page.jsonFormat
                        enabled: page.editedPrinter !== null
                        width: parent.width
                        text: qsTr("Adaugă numele fișierului la începutul mesajelor de eroare")
                        checked: page.editedPrinter ? page.editedPrinter.addFileNameToErrorMessage : true
                        onToggled: {
                            if (page.editedPrinter)
                                page.editedPrinter.setAddFileNameToErrorMessage(checked)
                            checked = Qt.binding(function() { return page.editedPrinter ? page.editedPrinter.addFileNameToErrorMessage : true })
                        }
                    }
                    AppControls.AppSwitch {
                        objectName: "dateTimeSwitch"
                        enabled: page.editedPrinter !== null
                        width: parent.width
                        text: qsTr("Adaugă data și ora la fișierele mutate")
                        checked: page.editedPrinter ? page.editedPrinter.addDateTimeToMovedFiles : false
                        onToggled: {
                            if (page.editedPrinter)
                                page.editedPrinter.setAddDateTimeToMovedFiles(checked)
                            checked = Qt.binding(function() { return page.editedPrinter ? page.editedPrinter.addDateTimeToMovedFiles : false })
                        }
                    }
                    AppControls.AppSwitch {
                        id: separateErrors
                        objectName: "separateErrorsSwitch"
                        visible: !page.jsonFormat
                        width: parent.width
                        text: qsTr("Scrie erorile in fișier separat")
                        checked: page.editedPrinter ? page.editedPrinter.writeErrInDifferentFile : false
                        onToggled: if (page.editedPrinter) page.editedPrinter.setWriteErrInDifferentFile(checked)
                    }
                    PathRow {
                        objectName: "errorFileRow"
                        visible: page.editedPrinter !== null && page.editedPrinter.writeErrInDifferentFile && !page.jsonFormat
                        label: qsTr("Fișier eroare:")
                        tooltip: qsTr("Alege fișierul de erori")
                        value: page.editedPrinter ? page.editedPrinter.errFile : ""
                        onChoose: page.chooseFile("error", qsTr("Alegeți fișierul de erori"))
                    }
                }
            }
        }
    }
}
