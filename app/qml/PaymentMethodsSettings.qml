import QtQuick
import QtQuick.Controls
import "Controls" as AppControls

AppControls.OrvanePage {
    id: page
    objectName: "PaymentMethodsSettings.qml"
    title: qsTr("Metode de plată")

    readonly property var current: printers.currentPrinter
    readonly property var editedPrinter: !current ? null : (current.index === 0 ? current : printers.currentPrinterCopy)
    property bool refreshPending: false
    property bool refreshSucceeded: false
    readonly property bool showRefresh: editedPrinter !== null && editedPrinter.index !== 0
                                        && editedPrinter.fiscalPrinterType !== 2

    printerWorking: (editedPrinter ? editedPrinter.printerBusy : false) || (current ? current.printerBusy : false)

    function isDataInvalid() {
        return printers.validateSetupStep_PaymentMethods()
    }

    function refreshFromPrinter() {
        refreshSucceeded = false
        refreshPending = true
        if (!printers.getPayMethods(printers.currentPrinter.index))
            refreshPending = false
    }

    Connections {
        target: page.current
        ignoreUnknownSignals: true
        function onPayMethodsDone(hasError) {
            if (!page.refreshPending)
                return
            page.refreshPending = false
            if (!hasError) {
                printers.syncEditedPrinterPayMethods()
                page.refreshSucceeded = true
            }
        }
    }

    Connections {
        target: printers
        ignoreUnknownSignals: true
        function onPayMethodsSaved(saved) {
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

        Column {
            id: head
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 10
            AppControls.AppSwitch {
                id: implicitSwitch
                objectName: "implicitSwitch"
                width: parent.width
                text: qsTr("Completează bonul cu metoda de plată implicită")
                checked: page.editedPrinter ? page.editedPrinter.useImplicitPaymentMethod : false
                onToggled: {
                    if (page.editedPrinter)
                        page.editedPrinter.setUseImplicitPaymentMethod(checked)
                    checked = Qt.binding(function() { return page.editedPrinter ? page.editedPrinter.useImplicitPaymentMethod : false })
                }
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTr("Editați valorile folosite de integrare pentru fiecare metodă. Codurile și starea Disponibilă/Inactivă sunt citite din imprimantă și nu se modifică aici.")
                font.family: AppControls.OrvaneTheme.fontFamily
                font.pixelSize: 12
                color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
            }
            Row {
                spacing: 12
                visible: page.showRefresh
                AppControls.OrvButton {
                    objectName: "refreshButton"
                    variant: "outlined"
                    text: page.refreshPending ? qsTr("Se citesc metodele…") : qsTr("Recitește din imprimantă")
                    iconSource: AppControls.OrvaneIcons.refresh
                    enabled: !page.printerWorking && !page.refreshPending
                    onClicked: page.refreshFromPrinter()
                }
                AppControls.OrvaneLabel {
                    objectName: "refreshDone"
                    visible: page.refreshSucceeded
                    anchors.verticalCenter: parent.verticalCenter
                    labelType: 4
                    text: qsTr("Metodele au fost recitite din imprimantă. Verificați-le și salvați modificările.")
                }
            }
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
            paymentMode: true
        }
    }
}
