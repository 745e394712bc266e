import QtQuick
import QtQuick.Controls
import "Controls" as AppControls

AppControls.OrvanePage {
    id: page
    objectName: "VatSettings.qml"
    title: qsTr("Cote TVA")

    readonly property var current: printers.currentPrinter
    readonly property var editedPrinter: !current ? null : (current.index === 0 ? current : printers.currentPrinterCopy)

    printerWorking: editedPrinter ? editedPrinter.printerBusy : false

    function isDataInvalid() {
        return printers.validateSetupStep_Vat()
    }

    Connections {
        target: printers
        ignoreUnknownSignals: true
        function onVatRatesSaved(saved) {
            if (saved && page.StackView.view)
                page.StackView.view.pop()
        }
    }

    AppControls.Card {
        anchors.fill: parent
        anchors.margins: 10
        radius: 12
        elevationLevel: 1
        backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor

        Text {
            id: head
            x: 16
            y: 16
            width: parent.width - 32
            wrapMode: Text.Wrap
            text: qsTr("Asocierea valorilor din integrare cu opțiunile imprimantei. Codurile imprimantei nu se modifică.")
            font.family: AppControls.OrvaneTheme.fontFamily
            font.pixelSize: 12
            color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
        }

        AppControls.IntegrationMappingTable {
            objectName: "mappingTable"
            anchors.top: head.bottom
            anchors.topMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            editedPrinter: page.editedPrinter
            paymentMode: false
        }
    }
}
