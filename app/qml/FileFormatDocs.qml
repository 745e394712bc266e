import QtQuick
import QtQuick.Controls
import "Controls" as AppControls

AppControls.OrvanePage {
    id: page
    objectName: "FileFormatDocs.qml"
    title: qsTr("Ajutor fișiere · %1").arg(initialPrinterName)

    property string initialPrinterUuid: ""
    property string initialPrinterName: ""
    property string initialFileType: "tallomer"

    property var allExampleOptions: []
    property var categoryOptions: []
    property var exampleOptions: []
    property bool testBusy: false
    property int resultState: 0
    property string resultText: ""
    property string viewerText: ""
    property var selectedExample: null
    readonly property bool compactLayout: width < 700
    readonly property bool fileModeAvailable: globalSettings.communicationType !== "server"
    readonly property string formatName: ({ tallomer: "Tallomer", fprint: "FPrint", fiscalNet: "FiscalNet",
                                            succesDRV: "SuccessDRV", json: "JSON" })[initialFileType] || initialFileType
    readonly property string monoFamily: Qt.fontFamilies().indexOf("Consolas") >= 0 ? "Consolas" : fixedFont.font.family
    readonly property bool canRun: !testBusy && fileModeAvailable && selectedExample !== null && viewerText !== ""

    FontMetrics { id: fixedFont; font.family: "monospace" }

    function buildCategories() {
        const seen = []
        for (let i = 0; i < allExampleOptions.length; ++i) {
            const c = allExampleOptions[i].category
            if (seen.indexOf(c) < 0)
                seen.push(c)
        }
        categoryOptions = seen.map(function(c) { return { text: c, value: c } })
    }

    function chooseCategory(category) {
        exampleOptions = allExampleOptions.filter(function(e) { return e.category === category })
        if (exampleOptions.length > 0) {
            exampleBox.selectIndex(0)
        } else {
            exampleBox.clearSelection()
            selectedExample = null
            viewerText = ""
        }
    }

    function loadSelectedExample() {
        let found = null
        for (let i = 0; i < exampleOptions.length; ++i)
            if (exampleOptions[i].value === exampleBox.currentValue)
                found = exampleOptions[i]
        selectedExample = found
        viewerText = found ? printers.fileExampleContentForPrinter(initialPrinterUuid, found.value) : ""
        resultState = 0
        resultText = ""
    }

    function runTest() {
        if (!canRun)
            return
        testBusy = true
        resultState = 0
        resultText = qsTr("Exemplul a fost adăugat în coada imprimantei…")
        printers.runFileExample(initialPrinterUuid, exampleBox.currentValue)
    }

    function outcomeText(errors, warnings, info) {
        const sections = []
        const section = function(heading, list) {
            if (list && list.length > 0)
                sections.push(heading + "\n" + list.map(function(m) { return "• " + m }).join("\n"))
        }
        section(qsTr("Erori:"), errors)
        section(qsTr("Avertizări:"), warnings)
        section(qsTr("Informații:"), info)
        return sections.length > 0 ? sections.join("\n\n") : qsTr("Operația s-a încheiat fără mesaje suplimentare.")
    }

    Component.onCompleted: {
        allExampleOptions = printers.fileExamplesForPrinter(initialPrinterUuid)
        buildCategories()
        if (categoryOptions.length > 0)
            categoryBox.selectIndex(0)
    }

    Connections {
        target: printers
        ignoreUnknownSignals: true
        function onFileExampleTestFinished(printerUuid, success, errors, warnings, info) {
            if (printerUuid !== page.initialPrinterUuid)
                return
            page.testBusy = false
            page.resultState = !success ? 3 : (warnings.length > 0 ? 2 : 1)
            page.resultText = page.outcomeText(errors, warnings, info)
        }
    }

    AppControls.OrvTextContextMenu { id: menuHolder }

    Flickable {
        anchors.fill: parent
        anchors.margins: page.compactLayout ? 10 : 18
        contentHeight: layout.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: layout
            width: parent.width
            spacing: 12

            AppControls.Card {
                id: headerCard
                width: parent.width
                height: headerColumn.height + 32
                radius: 12
                elevationLevel: 2
                backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor
                floatingLabelSurfaceColor: backgroundColor
                Column {
                    id: headerColumn
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 12
                    Item {
                        width: parent.width
                        height: 42
                        Rectangle {
                            id: helpTile
                            width: 42; height: 42; radius: 12
                            color: AppControls.OrvaneTheme.orvaneSurface.alternateColor
                            AppControls.ThemedIcon {
                                anchors.centerIn: parent
                                width: 24; height: 24
                                source: AppControls.OrvaneIcons.question
                                color: AppControls.OrvaneTheme.brandBlue
                            }
                        }
                        Column {
                            anchors.left: helpTile.right
                            anchors.leftMargin: 12
                            anchors.right: formatBadge.visible ? formatBadge.left : parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                objectName: "docsTitle"
                                width: parent.width
                                elide: Text.ElideRight
                                text: qsTr("Exemple pentru formatul %1").arg(page.formatName)
                                font.family: AppControls.OrvaneTheme.fontFamily
                                font.pointSize: 14
                                font.bold: true
                                color: AppControls.OrvaneTheme.orvaneSurface.textColor
                            }
                            Text {
                                width: parent.width
                                elide: Text.ElideMiddle
                                text: qsTr("Imprimantă: %1 · ID: %2").arg(page.initialPrinterName).arg(page.initialPrinterUuid)
                                font.family: AppControls.OrvaneTheme.fontFamily
                                font.pixelSize: 12
                                color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                            }
                        }
                        Rectangle {
                            id: formatBadge
                            visible: !page.compactLayout
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            height: 28
                            width: badgeText.implicitWidth + 20
                            radius: 14
                            color: "transparent"
                            border.width: 1
                            border.color: AppControls.OrvaneTheme.brandBlue
                            Text {
                                id: badgeText
                                anchors.centerIn: parent
                                text: page.formatName
                                font.family: page.monoFamily
                                font.bold: true
                                color: AppControls.OrvaneTheme.brandBlue
                            }
                        }
                    }
                    Text {
                        objectName: "writingNote"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: qsTr("Cum se scrie o comandă: scrieți fișierul dintr-o dată și închideți-l, sau scrieți-l sub alt nume (de exemplu comanda.tmp) și redenumiți-l apoi în Bonuri Noi cu numele lui final. Un fișier pe care programul care îl scrie îl ține încă deschis nu este tipărit până nu este închis.")
                        font.family: AppControls.OrvaneTheme.fontFamily
                        font.pointSize: 9
                        color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                    }
                    Grid {
                        width: parent.width
                        columns: page.compactLayout ? 1 : 3
                        spacing: 12
                        verticalItemAlignment: Grid.AlignVCenter
                        AppControls.OrvComboBox {
                            id: categoryBox
                            objectName: "categoryBox"
                            width: page.compactLayout ? parent.width : 250
                            label: qsTr("Categorie teste")
                            showSearch: false
                            textRole: "text"
                            valueRole: "value"
                            comboModel: page.categoryOptions
                            onOptionSelected: function(idx, text, value) { page.chooseCategory(value) }
                        }
                        AppControls.OrvComboBox {
                            id: exampleBox
                            objectName: "exampleBox"
                            width: page.compactLayout ? parent.width : parent.width - 250 - countBadge.width - 24
                            label: qsTr("Exemplu de test")
                            showSearch: page.exampleOptions.length > 7
                            textRole: "text"
                            valueRole: "value"
                            comboModel: page.exampleOptions
                            onOptionSelected: page.loadSelectedExample()
                        }
                        Rectangle {
                            id: countBadge
                            objectName: "countBadge"
                            height: 28
                            width: countText.implicitWidth + 20
                            radius: 14
                            color: AppControls.OrvaneTheme.orvaneSurface.alternateColor
                            Text {
                                id: countText
                                anchors.centerIn: parent
                                text: qsTr("%1 teste").arg(page.exampleOptions.length)
                                font.family: AppControls.OrvaneTheme.fontFamily
                                font.pixelSize: 12
                                color: AppControls.OrvaneTheme.orvaneSurface.textColor
                            }
                        }
                    }
                }
            }

            Grid {
                width: parent.width
                columns: page.compactLayout ? 1 : 2
                spacing: 12
                readonly property real bodyHeight: Math.max(300, page.height - headerCard.height - 60)

                AppControls.Card {
                    objectName: "contentCard"
                    width: page.compactLayout ? parent.width : parent.width - 330 - 12
                    height: page.compactLayout ? 260 : parent.bodyHeight
                    radius: 12
                    elevationLevel: 1
                    backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor
                    Item {
                        id: contentHead
                        x: 16; y: 12
                        width: parent.width - 32
                        height: 28
                        Text {
                            anchors.left: parent.left
                            anchors.right: fileNameText.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            elide: Text.ElideRight
                            text: page.selectedExample ? page.selectedExample.name : qsTr("Conținut exemplu")
                            font.family: AppControls.OrvaneTheme.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: AppControls.OrvaneTheme.orvaneSurface.textColor
                        }
                        Text {
                            id: fileNameText
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width / 2)
                            elide: Text.ElideLeft
                            text: page.selectedExample ? page.selectedExample.fileName : ""
                            font.family: page.monoFamily
                            font.pixelSize: 12
                            color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                        }
                    }
                    ScrollView {
                        anchors.top: contentHead.bottom
                        anchors.topMargin: 8
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 12
                        TextArea {
                            id: viewer
                            objectName: "exampleViewer"
                            readOnly: true
                            selectByMouse: true
                            wrapMode: page.compactLayout ? TextEdit.WrapAnywhere : TextEdit.NoWrap
                            text: page.viewerText
                            placeholderText: qsTr("Nu există exemple pentru formatul selectat.")
                            placeholderTextColor: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                            font.family: page.monoFamily
                            font.pixelSize: 13
                            color: AppControls.OrvaneTheme.orvaneSurface.textColor
                            background: Rectangle {
                                radius: 8
                                color: AppControls.OrvaneTheme.orvaneSurface.backgroundColor
                                border.width: 1
                                border.color: AppControls.OrvaneTheme.orvaneSurface.borderColor
                            }
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: function(point) { menuHolder.openFor(viewer, point.position.x, point.position.y) }
                            }
                        }
                    }
                }

                AppControls.Card {
                    objectName: "testCard"
                    width: page.compactLayout ? parent.width : 330
                    height: page.compactLayout ? Math.max(300, testColumn.height + 32) : parent.bodyHeight
                    radius: 12
                    elevationLevel: 1
                    backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor
                    Column {
                        id: testColumn
                        x: 16; y: 14
                        width: parent.width - 32
                        height: parent.height - 28
                        spacing: 10
                        Text {
                            text: qsTr("Test pe imprimantă")
                            font.family: AppControls.OrvaneTheme.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: AppControls.OrvaneTheme.orvaneSurface.textColor
                        }
                        Rectangle {
                            width: parent.width
                            height: warningText.implicitHeight + 16
                            radius: 8
                            color: AppControls.OrvaneTheme.isDark ? "#3A3020" : "#FFF3CD"
                            border.width: 1
                            border.color: AppControls.OrvaneTheme.isDark ? "#8A6A2C" : "#FFEEBA"
                            Text {
                                id: warningText
                                x: 8; y: 8
                                width: parent.width - 16
                                wrapMode: Text.Wrap
                                text: qsTr("Atenție: testul execută operația reală din fișier pe imprimanta %1. Verifică exemplul înainte de trimitere.").arg(page.initialPrinterName)
                                font.family: AppControls.OrvaneTheme.fontFamily
                                font.pixelSize: 12
                                color: AppControls.OrvaneTheme.orvaneLabel.textColorWarn
                            }
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: qsTr("Valorile TVA și ale metodelor de plată sunt adaptate automat la imprimantă. Operațiile nesuportate de model sunt înlocuite cu o explicație tipărită, fără a invalida testul.")
                            font.family: AppControls.OrvaneTheme.fontFamily
                            font.pointSize: 9
                            color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                        }
                        AppControls.OrvButton {
                            id: runButton
                            objectName: "runButton"
                            width: parent.width
                            height: 42
                            enabled: page.canRun
                            text: page.testBusy ? qsTr("Test în desfășurare…") : qsTr("Rulează exemplul selectat")
                            iconSource: AppControls.OrvaneIcons.testConnection
                            tooltip: page.fileModeAvailable ? qsTr("Adaugă testul în coada acestei imprimante")
                                                            : qsTr("Activează modul Fișiere din Setările driverului")
                            onClicked: page.runTest()
                        }
                        Rectangle {
                            id: resultPanel
                            objectName: "resultPanel"
                            width: parent.width
                            height: Math.max(120, parent.height - y)
                            radius: 10
                            color: AppControls.OrvaneTheme.orvaneSurface.backgroundColor
                            border.width: page.resultState > 0 ? 2 : 1
                            border.color: page.resultState === 3 ? AppControls.OrvaneTheme.orvaneLabel.textColorError
                                        : page.resultState === 2 ? AppControls.OrvaneTheme.orvaneLabel.textColorWarn
                                        : page.resultState === 1 ? AppControls.OrvaneTheme.orvaneLabel.textColorOk
                                        : AppControls.OrvaneTheme.orvaneSurface.borderColor
                            Row {
                                id: resultHead
                                x: 10; y: 8
                                spacing: 8
                                Text {
                                    text: qsTr("Rezultat test")
                                    font.family: AppControls.OrvaneTheme.fontFamily
                                    font.weight: Font.DemiBold
                                    color: AppControls.OrvaneTheme.orvaneSurface.textColor
                                }
                                AppControls.PrinterActivity { running: page.testBusy }
                                AppControls.ThemedIcon {
                                    visible: !page.testBusy && page.resultState > 0
                                    width: 18; height: 18
                                    source: page.resultState === 3 ? AppControls.OrvaneIcons.error
                                          : page.resultState === 2 ? AppControls.OrvaneIcons.warning : AppControls.OrvaneIcons.success
                                    color: resultPanel.border.color
                                }
                            }
                            ScrollView {
                                anchors.top: resultHead.bottom
                                anchors.topMargin: 6
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                anchors.margins: 8
                                TextArea {
                                    id: resultArea
                                    objectName: "resultText"
                                    readOnly: true
                                    selectByMouse: true
                                    wrapMode: TextEdit.Wrap
                                    text: page.resultText
                                    placeholderText: qsTr("Rezultatul testului va apărea aici.")
                                    placeholderTextColor: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                                    font.family: AppControls.OrvaneTheme.fontFamily
                                    font.pixelSize: 12
                                    color: AppControls.OrvaneTheme.orvaneSurface.textColor
                                    background: null
                                    TapHandler {
                                        acceptedButtons: Qt.RightButton
                                        onTapped: function(point) { menuHolder.openFor(resultArea, point.position.x, point.position.y) }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
