import QtQuick
import QtQuick.Controls
import "Controls" as AppControls

AppControls.OrvanePage {
    id: page
    objectName: "ConnectionSettings.qml"
    title: qsTr("Setări conexiune")

    readonly property bool onAndroid: typeof isAndroid !== "undefined" && isAndroid
    readonly property bool onIOS: typeof isIOS !== "undefined" && isIOS
    readonly property var current: printers.currentPrinter
    readonly property bool editingExistingPrinter: current !== null && current.index !== 0
    readonly property var editedPrinter: editingExistingPrinter && printers.currentPrinterCopy ? printers.currentPrinterCopy : current
    // Controls write to the new printer itself, or to the copy of a saved one.
    readonly property var target: current && current.index === 0 ? current : editedPrinter
    readonly property int family: target ? target.fiscalPrinterType : 0
    readonly property int connectionType: target ? target.connectionType : 0

    property bool usbTestInProgress: false
    property int usbTestingIndex: -1
    property int usbTestResult: 0
    property string usbTestMessage: ""
    property int bluetoothSetupState: 0
    property string bluetoothSetupMessage: ""
    readonly property bool bluetoothSetupInProgress: bluetoothSetupState === 1
    property bool bluetoothDiscoveryInProgress: false
    property string bluetoothDiscoveryError: ""
    readonly property int bluetoothMatchCount: (!bluetoothList.model || bluetoothList.count === 0) ? 0
                                               : (typeof bluetoothList.model.matchingDeviceCount === "function"
                                                  ? bluetoothList.model.matchingDeviceCount(bluetoothSearch.text.trim())
                                                  : bluetoothList.count)
    property bool connectionVerificationInProgress: false
    property bool usbPanelShown: false

    readonly property bool bluetoothInlineStatusActive: editedPrinter !== null && editedPrinter.connectionType === 3
                                                        && bluetoothList.currentIndex >= 0

    printerWorking: editedPrinter !== null && (editedPrinter.printerBusy || editedPrinter.statusRequestBusy)
                    && !(editedPrinter.connectionType === 3 && (bluetoothSetupInProgress || connectionVerificationInProgress))
    workingText: usbTestInProgress ? qsTr("Se testează conexiunea USB…")
               : connectionVerificationInProgress ? qsTr("Se verifică starea imprimantei înainte de salvare…")
               : qsTr("Comunicare cu imprimanta…")

    readonly property var familyRows: [
        { value: "0", text: qsTr("Fără imprimantă"), port: 0, password: 0 },
        { value: "1", text: "DATECS", port: 3999, password: 1 }, // no-tr: maker names
        { value: "2", text: "PARTNER", port: 8888, password: 0 }, // no-tr: maker names
        { value: "3", text: "TREMOL", port: 8000, password: 0 } // no-tr: maker names
    ]
    readonly property var connectionRows: {
        if (onIOS)
            return [{ value: "2", text: "Lan" }] // no-tr: link names, as the device manuals write them
        if (onAndroid)
            return family === 1 ? [{ value: "2", text: "Lan" }, { value: "3", text: "Bluetooth" }] : [{ value: "2", text: "Lan" }] // no-tr: link names, as the device manuals write them
        const rows = [{ value: "1", text: "Serial" }, { value: "2", text: "Lan" }] // no-tr: link names, as the device manuals write them
        if (family === 1)
            rows.push({ value: "3", text: "Bluetooth" }) // no-tr: link names, as the device manuals write them
        if (family === 2)
            rows.push({ value: "4", text: "Usb" }) // no-tr: link names, as the device manuals write them
        return rows
    }
    readonly property var baudRows: [1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200].map(function(v) {
        return { value: String(v), text: String(v) }
    })
    readonly property var dataBitRows: [5, 6, 7, 8].map(function(v) { return { value: String(v), text: String(v) } })
    readonly property var parityRows: [{ value: "0", text: qsTr("Fară") }, { value: "2", text: qsTr("Pară") },
        { value: "3", text: qsTr("Impară") }, { value: "4", text: "Space" }, { value: "5", text: "Mark" }] // no-tr: parity names, as the device manuals write them
    readonly property var stopBitRows: [{ value: "1", text: "1" }, { value: "3", text: "1.5" }, { value: "2", text: "2" }]
    property var serialRows: []

    function isDataInvalid() {
        return printers.validateSetupStep_Connection()
    }

    function beginConnectionVerification() {
        connectionVerificationInProgress = true
    }

    function finishConnectionVerification() {
        connectionVerificationInProgress = false
        if (editedPrinter && editedPrinter.connectionType === 3 && validation.hasError) {
            bluetoothSetupState = 3
            bluetoothSetupMessage = validation.errors.length > 0 ? validation.errors.join("\n")
                                                                 : qsTr("Comunicarea cu imprimanta Bluetooth nu a putut fi verificată.")
        }
    }

    function beginUsbTest(deviceIndex) {
        usbTestingIndex = deviceIndex
        usbTestResult = 0
        usbTestMessage = ""
        usbTestInProgress = true
    }

    function clearUsbTestResult() {
        if (usbTestInProgress)
            return
        usbTestingIndex = -1
        usbTestResult = 0
        usbTestMessage = ""
    }

    function beginBluetoothSetup(deviceName) {
        bluetoothSetupState = 1
        const name = deviceName !== "" ? deviceName : qsTr("imprimanta selectată")
        bluetoothSetupMessage = onAndroid
                ? qsTr("Se asociază %1. Confirmă dialogul de asociere afișat de Android; Tallomer va continua automat după confirmare.").arg(name)
                : qsTr("Se asociază %1 și se identifică serviciul serial Bluetooth…").arg(name)
    }

    function refreshBluetoothDevices() {
        if (bluetoothSetupInProgress || connectionVerificationInProgress)
            return
        bluetoothSetupState = 0
        bluetoothSetupMessage = ""
        bluetoothDiscoveryError = ""
        bluetoothDiscoveryInProgress = true
        printers.startBluetoothDiscoveryAgent()
    }

    function requestSerialPortsForEditedPrinter() {
        if (!editedPrinter || editedPrinter.fiscalPrinterType === 0 || editedPrinter.connectionType !== 1)
            return
        editedPrinter.setPrinterBusy(true)
        editedPrinter.getAllSerialPorts()
    }

    function stopBluetooth() {
        bluetoothDiscoveryInProgress = false
        printers.stopBluetoothDiscoveryAgent()
    }

    function chooseFamily(idx) {
        if (!target || idx < 0)
            return
        const row = familyRows[idx]
        if (Number(row.value) === target.fiscalPrinterType)
            return
        target.setFiscalPrinterType(Number(row.value))
        target.setPort(row.port)
        target.setFpPassword(row.password)
        target.setConnectionType(0)
        connectionBox.clearSelection()
    }

    function chooseConnection(value) {
        if (!target)
            return
        clearUsbTestResult()
        target.setConnectionType(value)
        usbPanelShown = false
        if (value === 1) {
            stopBluetooth()
            target.setPrinterBusy(true)
            target.getAllSerialPorts()
        } else if (value === 4) {
            stopBluetooth()
            usbPanelShown = true
            printers.getUSBs()
        } else if (value === 3) {
            refreshBluetoothDevices()
        } else {
            stopBluetooth()
        }
    }

    function pressBluetoothRow(row, name, address) {
        if (!target)
            return
        if (row === bluetoothList.currentIndex && target.bluetoothPairValidated)
            return
        beginBluetoothSetup(name)
        target.setPrinterBusy(true)
        bluetoothList.currentIndex = row
        printers.assignBluetoothDevice(row)
    }

    Component.onCompleted: {
        if (editingExistingPrinter && !printers.currentPrinterCopy)
            printers.copyCurrentPrinter()
        familyBox.setValue(String(current ? current.fiscalPrinterType : 0))
        if (!current)
            return
        if (current.index === 0) {
            connectionBox.clearSelection()
            current.setConnectionType(0)
        } else {
            const saved = editedPrinter.connectionType
            if (saved === 0) {
                connectionBox.clearSelection()
            } else if ((onIOS && saved !== 2) || (saved === 3 && editedPrinter.fiscalPrinterType !== 1)) {
                connectionBox.clearSelection()
                editedPrinter.setConnectionType(0)
            } else {
                connectionBox.setValue(String(saved))
            }
            serialPortBox.setValue(current.serialPortName)
            Qt.callLater(requestSerialPortsForEditedPrinter)
        }
        baudBox.setValue(String(current.baudRate))
        dataBitsBox.setValue(String(current.dataBits))
        parityBox.setValue(String(current.parity))
        stopBitsBox.setValue(String(current.stopBits))
    }

    Connections {
        target: page.target
        ignoreUnknownSignals: true
        function onReceivedSerialPorts(_result) {
            const rows = []
            for (let i = 0; i < _result.length; ++i) {
                const port = _result[i]
                const isEntry = port !== null && typeof port === "object" && port.value !== undefined
                rows.push({ text: String(isEntry ? port.text : port), value: String(isEntry ? port.value : port) })
            }
            page.serialRows = rows
            if (page.editedPrinter)
                serialPortBox.setValue(page.editedPrinter.serialPortName)
            page.target.setPrinterBusy(false)
        }
    }

    Connections {
        target: printers
        ignoreUnknownSignals: true
        function onUsbModelReady(_model) { usbList.model = _model }
        function onUsbTestFinished(success, uncertain, message) {
            page.usbTestInProgress = false
            page.usbTestResult = success ? 1 : (uncertain ? 2 : 3)
            page.usbTestMessage = message
        }
        function onBluetoothModelReady(_model) { bluetoothList.model = _model }
        function onBluetoothDiscoveryStarted() {
            page.bluetoothDiscoveryInProgress = true
            page.bluetoothDiscoveryError = ""
        }
        function onBluetoothDiscoveryFinished(errorMessage) {
            page.bluetoothDiscoveryInProgress = false
            if (errorMessage !== "")
                page.bluetoothDiscoveryError = errorMessage
        }
        function onBluetoothSetupFinished(success, message) {
            page.bluetoothSetupState = success ? 2 : 3
            page.bluetoothSetupMessage = message
        }
        function onCurrentBluetoothDeviceDiscovered(_index) { bluetoothList.currentIndex = _index }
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
                height: printerCard.height + 32
                radius: 12
                elevationLevel: 1
                backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor
                Column {
                    id: printerCard
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    AppControls.OrvaneLabel { text: qsTr("Imprimantă"); font.pixelSize: 15; font.bold: true }
                    AppControls.OrvComboBox {
                        id: familyBox
                        objectName: "familyBox"
                        width: parent.width
                        label: qsTr("Tip imprimantă:")
                        textRole: "text"
                        valueRole: "value"
                        comboModel: page.familyRows
                        onOptionSelected: function(idx) { page.chooseFamily(idx) }
                    }
                    AppControls.OrvTextField {
                        objectName: "operatorField"
                        visible: page.family !== 3
                        width: parent.width
                        label: qsTr("Cod operator")
                        inputMethodHints: Qt.ImhDigitsOnly
                        txtValidator: RegularExpressionValidator { regularExpression: /^\d+$/ }
                        txtText: page.target ? String(page.target.fpOperator) : ""
                        onOrvaneEditingFinished: if (page.target) page.target.setFpOperator(Number(txtText.trim()))
                    }
                    AppControls.OrvTextField {
                        objectName: "operatorPasswordField"
                        visible: page.family !== 2
                        width: parent.width
                        label: qsTr("Parolă operator")
                        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                        txtValidator: RegularExpressionValidator { regularExpression: /^\d+$/ }
                        txtText: page.target ? String(page.target.fpPassword) : ""
                        onOrvaneEditingFinished: if (page.target) page.target.setFpPassword(Number(txtText.trim()))
                    }
                }
            }

            AppControls.Card {
                width: parent.width
                height: connectionCard.height + 32
                radius: 12
                elevationLevel: 1
                backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor
                Column {
                    id: connectionCard
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    AppControls.OrvaneLabel { text: qsTr("Conexiune"); font.pixelSize: 15; font.bold: true }
                    Row {
                        visible: page.family !== 0
                        width: parent.width
                        spacing: 8
                        AppControls.OrvComboBox {
                            id: connectionBox
                            objectName: "connectionBox"
                            width: parent.width - (usbRefresh.visible ? 48 : 0)
                            enabled: !page.printerWorking
                            label: qsTr("Tip conexiune imprimantă:")
                            showSearch: false
                            textRole: "text"
                            valueRole: "value"
                            comboModel: page.connectionRows
                            onOptionSelected: function(idx, text, value) { page.chooseConnection(Number(value)) }
                        }
                        AppControls.IconButton {
                            id: usbRefresh
                            objectName: "usbRefresh"
                            visible: page.usbPanelShown
                            enabled: !page.printerWorking
                            width: 40
                            height: 40
                            anchors.verticalCenter: parent.verticalCenter
                            icon: AppControls.OrvaneIcons.refresh
                            tooltip: qsTr("Reîncarcă dispozitivele USB")
                            onClicked: printers.getUSBs()
                        }
                    }

                    Column {
                        objectName: "serialRows"
                        visible: page.family !== 0 && page.connectionType === 1
                        width: parent.width
                        spacing: 12
                        Row {
                            width: parent.width
                            spacing: 8
                            AppControls.OrvComboBox {
                                id: serialPortBox
                                objectName: "serialPortBox"
                                width: parent.width - 48
                                label: qsTr("Port serial:")
                                textRole: "text"
                                valueRole: "value"
                                comboModel: page.serialRows
                                onOptionSelected: function(idx, text, value) { if (page.target) page.target.setSerialPortName(value) }
                            }
                            AppControls.IconButton {
                                objectName: "serialRefresh"
                                readonly property bool scanning: page.target ? page.target.serialPortScanActive : false
                                width: 40
                                height: 40
                                anchors.verticalCenter: parent.verticalCenter
                                enabled: !scanning
                                icon: AppControls.OrvaneIcons.refresh
                                tooltip: scanning ? qsTr("Căutare porturi în curs…") : qsTr("Reîncarcă porturile seriale")
                                onClicked: {
                                    page.target.setPrinterBusy(true)
                                    page.target.getAllSerialPorts()
                                }
                            }
                        }
                        AppControls.OrvaneLabel {
                            objectName: "scanningLabel"
                            visible: page.target ? page.target.serialPortScanActive : false
                            text: qsTr("Se caută porturi seriale timp de câteva secunde…")
                            labelType: 2
                        }
                        AppControls.OrvComboBox {
                            id: baudBox
                            objectName: "baudBox"
                            width: parent.width
                            label: qsTr("Viteză:")
                            showSearch: false
                            textRole: "text"; valueRole: "value"
                            comboModel: page.baudRows
                            onOptionSelected: function(idx, text, value) { if (page.target) page.target.setBaudRate(Number(value)) }
                        }
                        AppControls.OrvComboBox {
                            id: dataBitsBox
                            objectName: "dataBitsBox"
                            width: parent.width
                            label: qsTr("Biți de date:")
                            showSearch: false
                            textRole: "text"; valueRole: "value"
                            comboModel: page.dataBitRows
                            onOptionSelected: function(idx, text, value) { if (page.target) page.target.setDataBits(Number(value)) }
                        }
                        AppControls.OrvComboBox {
                            id: parityBox
                            objectName: "parityBox"
                            width: parent.width
                            label: qsTr("Paritate")
                            showSearch: false
                            textRole: "text"; valueRole: "value"
                            comboModel: page.parityRows
                            onOptionSelected: function(idx, text, value) { if (page.target) page.target.setParity(Number(value)) }
                        }
                        AppControls.OrvComboBox {
                            id: stopBitsBox
                            objectName: "stopBitsBox"
                            width: parent.width
                            label: qsTr("Biți de stop:")
                            showSearch: false
                            textRole: "text"; valueRole: "value"
                            comboModel: page.stopBitRows
                            onOptionSelected: function(idx, text, value) { if (page.target) page.target.setStopBits(Number(value)) }
                        }
                    }

                    Column {
                        objectName: "lanRows"
                        visible: page.family !== 0 && page.connectionType === 2
                        width: parent.width
                        spacing: 12
                        AppControls.OrvTextField {
                            objectName: "ipField"
                            width: parent.width
                            label: qsTr("IP")
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            txtValidator: RegularExpressionValidator {
                                regularExpression: /^[1-9]{1}(?:[0-9]{1})?(?:[0-9]{1})?\.[0-9]{1}([0-9]{1})?([0-9]{1})?\.[0-9]{1}([0-9]{1})?([0-9]{1})?\.[1-9]{1}(?:[0-9]{1})?(?:[0-9]{1})?$/
                            }
                            txtText: page.current ? page.current.ip : ""
                            onOrvaneEditingFinished: if (page.target) page.target.setIp(txtText.trim())
                        }
                        AppControls.OrvTextField {
                            objectName: "portField"
                            width: parent.width
                            label: qsTr("Port")
                            inputMethodHints: Qt.ImhDigitsOnly
                            txtValidator: RegularExpressionValidator {
                                regularExpression: /^([1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])$/
                            }
                            txtText: page.target ? String(page.target.port) : ""
                            onOrvaneEditingFinished: if (page.target) page.target.setPort(Number(txtText.trim()))
                        }
                        AppControls.OrvTextField {
                            objectName: "lanPasswordField"
                            visible: page.family === 3
                            width: parent.width
                            label: qsTr("Parolă")
                            txtEchoMode: TextInput.Password
                            txtText: page.current ? page.current.lanPassword : ""
                            onOrvaneEditingFinished: if (page.target) page.target.setLanPassword(txtText.trim())
                        }
                    }
                }
            }

            AppControls.Card {
                id: usbPanel
                objectName: "usbPanel"
                visible: page.usbPanelShown
                width: parent.width
                height: visible ? 250 : 0
                radius: 12
                elevationLevel: 1
                backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor
                ListView {
                    id: usbList
                    objectName: "usbList"
                    anchors.fill: parent
                    anchors.margins: 12
                    clip: true
                    spacing: 6
                    currentIndex: -1
                    onModelChanged: {
                        if (!page.editingExistingPrinter)
                            currentIndex = -1
                        else
                            currentIndex = model && model.currentUsbIndex >= 0 ? model.currentUsbIndex : -1
                    }
                    delegate: Rectangle {
                        id: usbRow
                        required property int index
                        required property var model
                        width: ListView.view.width
                        height: 48
                        radius: 8
                        color: ListView.isCurrentItem ? AppControls.OrvaneTheme.brandBlueSelected : AppControls.OrvaneTheme.orvaneSurface.alternateColor
                        border.width: 1
                        border.color: AppControls.OrvaneTheme.orvaneSurface.borderColor
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                page.clearUsbTestResult()
                                usbList.currentIndex = usbRow.index
                                printers.assignUsbDevice(usbRow.index)
                            }
                        }
                        Text {
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - testButton.width - 36
                            elide: Text.ElideRight
                            text: usbRow.model.usbName
                            font.family: AppControls.OrvaneTheme.fontFamily
                            color: AppControls.OrvaneTheme.orvaneSurface.textColor
                        }
                        AppControls.OrvButton {
                            id: testButton
                            readonly property bool testing: page.usbTestInProgress && page.usbTestingIndex === usbRow.index
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: testing ? 140 : 80
                            height: 36
                            enabled: !page.printerWorking
                            text: testing ? qsTr("Se testează") : qsTr("Test")
                            onClicked: {
                                usbList.currentIndex = usbRow.index
                                page.beginUsbTest(usbRow.index)
                                printers.tryPrintTestReceiptOnUSB(usbRow.index)
                            }
                        }
                    }
                }
            }

            AppControls.Card {
                id: usbFeedback
                objectName: "usbFeedback"
                visible: page.usbPanelShown && (page.usbTestInProgress || page.usbTestMessage !== "")
                width: parent.width
                height: visible ? Math.max(56, usbFeedbackText.implicitHeight + 24) : 0
                radius: 12
                backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor
                borderColor: page.usbTestResult === 1 ? AppControls.OrvaneTheme.orvaneLabel.textColorOk
                           : page.usbTestResult === 2 ? AppControls.OrvaneTheme.orvaneLabel.textColorWarn
                           : page.usbTestResult === 3 ? AppControls.OrvaneTheme.orvaneLabel.textColorError
                           : AppControls.OrvaneTheme.orvaneSurface.borderColor
                Row {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24
                    spacing: 10
                    AppControls.PrinterActivity { running: page.usbTestInProgress; anchors.verticalCenter: parent.verticalCenter }
                    AppControls.ThemedIcon {
                        visible: !page.usbTestInProgress && page.usbTestResult > 0
                        width: 22; height: 22
                        anchors.verticalCenter: parent.verticalCenter
                        source: page.usbTestResult === 1 ? AppControls.OrvaneIcons.success
                              : page.usbTestResult === 2 ? AppControls.OrvaneIcons.warning : AppControls.OrvaneIcons.error
                        color: usbFeedback.borderColor
                    }
                    Text {
                        id: usbFeedbackText
                        width: parent.width - 40
                        wrapMode: Text.Wrap
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.usbTestInProgress
                              ? qsTr("Se trimite bonul de test și se așteaptă confirmarea imprimantei. Puteți continua să consultați pagina.")
                              : page.usbTestMessage
                        font.family: AppControls.OrvaneTheme.fontFamily
                        color: AppControls.OrvaneTheme.orvaneSurface.textColor
                    }
                }
            }

            AppControls.Card {
                id: bluetoothPanel
                objectName: "bluetoothPanel"
                visible: page.editedPrinter !== null && page.editedPrinter.connectionType === 3
                width: parent.width
                height: visible ? 500 : 0
                radius: 12
                elevationLevel: 1
                backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor

                Row {
                    id: btHeader
                    x: 16; y: 14
                    width: parent.width - 32
                    spacing: 10
                    Column {
                        width: parent.width - 90
                        Text {
                            text: qsTr("Imprimante Bluetooth")
                            font.family: AppControls.OrvaneTheme.fontFamily
                            font.pixelSize: 15; font.bold: true
                            color: AppControls.OrvaneTheme.orvaneSurface.textColor
                        }
                        Text {
                            objectName: "bluetoothSubtitle"
                            text: page.bluetoothDiscoveryInProgress ? qsTr("Se caută dispozitive Bluetooth…")
                                : bluetoothList.count === 1 ? qsTr("1 dispozitiv găsit")
                                : qsTr("%1 dispozitive găsite").arg(bluetoothList.count)
                            font.family: AppControls.OrvaneTheme.fontFamily
                            font.pixelSize: 11
                            color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                        }
                    }
                    AppControls.PrinterActivity { running: page.bluetoothDiscoveryInProgress; anchors.verticalCenter: parent.verticalCenter }
                    AppControls.IconButton {
                        objectName: "bluetoothRefresh"
                        width: 40; height: 40
                        enabled: !page.bluetoothSetupInProgress && !page.connectionVerificationInProgress
                        icon: AppControls.OrvaneIcons.refresh
                        tooltip: qsTr("Caută din nou imprimante Bluetooth")
                        onClicked: page.refreshBluetoothDevices()
                    }
                }
                TextField {
                    id: bluetoothSearch
                    objectName: "bluetoothSearch"
                    anchors.top: btHeader.bottom
                    anchors.topMargin: 10
                    x: 16
                    width: parent.width - 32
                    placeholderText: qsTr("Caută...")
                    rightPadding: 36
                    AppControls.IconButton {
                        visible: bluetoothSearch.text !== ""
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 32; height: 32
                        icon: AppControls.OrvaneIcons.clear
                        onClicked: bluetoothSearch.text = ""
                    }
                }
                ListView {
                    id: bluetoothList
                    objectName: "bluetoothList"
                    anchors.top: bluetoothSearch.bottom
                    anchors.topMargin: 10
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 12
                    x: 16
                    width: parent.width - 32
                    clip: true
                    spacing: 6
                    currentIndex: -1
                    visible: page.bluetoothMatchCount > 0
                    onModelChanged: {
                        bluetoothSearch.text = ""
                        page.bluetoothSetupState = 0
                        page.bluetoothSetupMessage = ""
                        if (!page.editingExistingPrinter)
                            currentIndex = -1
                        else
                            currentIndex = model && model.currentBluetoothIndex >= 0 ? model.currentBluetoothIndex : -1
                    }
                    delegate: Rectangle {
                        id: btRow
                        required property int index
                        required property var model
                        readonly property string deviceName: model.bluetoothName ? model.bluetoothName : ""
                        readonly property string address: model.identifier ? model.identifier : ""
                        readonly property string needle: bluetoothSearch.text.trim().toLowerCase()
                        readonly property bool matches: needle === "" || deviceName.toLowerCase().indexOf(needle) >= 0
                                                        || address.toLowerCase().indexOf(needle) >= 0
                        readonly property bool selected: ListView.isCurrentItem
                        readonly property bool pairedValid: selected && page.editedPrinter && page.editedPrinter.bluetoothPairValidated
                                                            && page.editedPrinter.bluetoothAddress === address
                        visible: matches
                        width: ListView.view.width
                        height: matches ? (selected ? 110 : 54) : 0
                        radius: 8
                        color: selected ? AppControls.OrvaneTheme.brandBlueSelected : AppControls.OrvaneTheme.orvaneSurface.alternateColor
                        border.width: pairedValid ? 2 : 1
                        border.color: pairedValid ? AppControls.OrvaneTheme.orvaneLabel.textColorOk : AppControls.OrvaneTheme.orvaneSurface.borderColor
                        MouseArea {
                            anchors.fill: parent
                            onClicked: page.pressBluetoothRow(btRow.index, btRow.deviceName, btRow.address)
                        }
                        Column {
                            x: 12; y: 8
                            width: parent.width - 24
                            spacing: 2
                            Text {
                                text: btRow.deviceName !== "" ? btRow.deviceName : qsTr("Dispozitiv fără nume")
                                font.family: AppControls.OrvaneTheme.fontFamily
                                font.bold: true
                                color: AppControls.OrvaneTheme.orvaneSurface.textColor
                            }
                            Text {
                                text: btRow.address
                                font.family: AppControls.OrvaneTheme.fontFamily
                                font.pixelSize: 11
                                color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                            }
                            Row {
                                visible: btRow.selected
                                spacing: 8
                                width: parent.width
                                AppControls.PrinterActivity {
                                    running: page.bluetoothSetupInProgress || page.connectionVerificationInProgress
                                }
                                AppControls.ThemedIcon {
                                    visible: btRow.pairedValid && !page.bluetoothSetupInProgress
                                    width: 20; height: 20
                                    source: AppControls.OrvaneIcons.success
                                    color: AppControls.OrvaneTheme.orvaneLabel.textColorOk
                                }
                                Column {
                                    width: parent.width - 40
                                    Text {
                                        objectName: "bluetoothStatusTitle"
                                        font.family: AppControls.OrvaneTheme.fontFamily
                                        font.weight: Font.DemiBold
                                        color: AppControls.OrvaneTheme.orvaneSurface.textColor
                                        text: page.bluetoothSetupInProgress ? qsTr("Asociere Bluetooth în curs")
                                            : page.connectionVerificationInProgress ? qsTr("Se verifică legătura cu imprimanta")
                                            : page.bluetoothSetupState === 3 ? qsTr("Conexiunea Bluetooth nu a putut fi verificată")
                                            : btRow.pairedValid ? qsTr("Asociere Bluetooth finalizată")
                                            : qsTr("Imprimantă selectată")
                                    }
                                    Text {
                                        objectName: "bluetoothStatusText"
                                        width: parent.width
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 3
                                        elide: Text.ElideRight
                                        font.family: AppControls.OrvaneTheme.fontFamily
                                        font.pixelSize: 11
                                        color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                                        text: page.bluetoothSetupInProgress ? page.bluetoothSetupMessage
                                            : page.connectionVerificationInProgress ? qsTr("Tallomer citește starea imprimantei. Vei continua automat după confirmarea conexiunii.")
                                            : page.bluetoothSetupState === 3 ? page.bluetoothSetupMessage
                                            : btRow.pairedValid ? qsTr("Imprimanta a fost asociată și serviciul Bluetooth a fost identificat. Poți continua cu butonul Înainte.")
                                            : qsTr("Tallomer pregătește imprimanta selectată pentru conectare.")
                                    }
                                }
                            }
                        }
                    }
                }
                Column {
                    objectName: "bluetoothEmpty"
                    visible: page.bluetoothMatchCount === 0
                    anchors.centerIn: parent
                    width: parent.width - 64
                    spacing: 10
                    AppControls.PrinterActivity {
                        anchors.horizontalCenter: parent.horizontalCenter
                        running: page.bluetoothDiscoveryInProgress
                    }
                    AppControls.ThemedIcon {
                        visible: !page.bluetoothDiscoveryInProgress
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 32; height: 32
                        source: page.bluetoothDiscoveryError !== "" ? AppControls.OrvaneIcons.warning : AppControls.OrvaneIcons.search
                        color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                    }
                    Text {
                        objectName: "bluetoothEmptyText"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        font.family: AppControls.OrvaneTheme.fontFamily
                        color: AppControls.OrvaneTheme.orvaneSurface.textColor
                        text: page.bluetoothDiscoveryInProgress ? qsTr("Se caută imprimante Datecs din apropiere…")
                            : page.bluetoothDiscoveryError !== "" ? page.bluetoothDiscoveryError
                            : bluetoothList.count > 0 ? qsTr("Nicio imprimantă nu corespunde căutării.")
                            : qsTr("Nu a fost găsită nicio imprimantă Bluetooth.")
                    }
                    AppControls.OrvButton {
                        objectName: "bluetoothEmptyButton"
                        visible: !page.bluetoothDiscoveryInProgress
                        anchors.horizontalCenter: parent.horizontalCenter
                        enabled: !page.printerWorking
                        readonly property bool clearsSearch: bluetoothList.count > 0 && bluetoothSearch.text !== ""
                        text: clearsSearch ? qsTr("Șterge căutarea") : qsTr("Caută din nou")
                        onClicked: clearsSearch ? (bluetoothSearch.text = "") : page.refreshBluetoothDevices()
                    }
                }
            }
        }
    }
}
