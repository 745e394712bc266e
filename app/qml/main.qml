import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtQuick.Controls.Material as Mat
import QtQuick.VirtualKeyboard
import QtQuick.VirtualKeyboard.Settings
import Qt.labs.platform as Platform
import "Controls" as AppControls

ApplicationWindow {
    id: window

    readonly property var printersRef: typeof printers !== "undefined" ? printers : null
    readonly property var updateRef: typeof updateService !== "undefined" ? updateService : null
    readonly property var validationRef: typeof validation !== "undefined" ? validation : null
    readonly property bool linuxFrame: typeof isLinux !== "undefined" && isLinux
    readonly property bool trayWanted: typeof platformSupportsSystemTray !== "undefined" && platformSupportsSystemTray
    readonly property string copyrightText: typeof applicationCopyright !== "undefined" ? qsTranslate("main", applicationCopyright) : ""

    property alias selectionStack: stack
    readonly property bool compactUi: (typeof isAndroid !== "undefined" && isAndroid)
                                      || (typeof isIOS !== "undefined" && isIOS) || width < 720
    readonly property var currentPage: stack.currentItem
    readonly property string currentPageName: currentPage ? currentPage.objectName : ""
    readonly property var currentPrinter: printersRef ? printersRef.currentPrinter : null
    readonly property var currentPrinterCopy: printersRef ? printersRef.currentPrinterCopy : null
    readonly property bool printerBusy: (currentPrinter && currentPrinter.printerBusy)
                                        || (currentPrinterCopy && currentPrinterCopy.printerBusy)
    readonly property bool keyboardShown: inputPanel.wanted
    property var headerButtons: []

    width: 1024
    height: 768
    minimumWidth: 1024
    maximumWidth: 1024
    minimumHeight: 768
    maximumHeight: 768
    title: applicationDisplayName + " " + applicationVersion
    flags: linuxFrame ? (Qt.Window | Qt.FramelessWindowHint) : Qt.Window
    visible: typeof startVisible !== "undefined" ? startVisible : true
    font.family: AppControls.OrvaneTheme.fontFamily
    color: AppControls.OrvaneTheme.orvanePage.backgroundColor

    function showWindow() {
        if (window.visibility === Window.Minimized)
            window.showNormal()
        else
            window.show()
        Qt.callLater(function() {
            window.raise()
            window.requestActivate()
        })
    }

    property bool closeEndsNow: false

    function showWhileCloseWaits() {
        if (window.printersRef && window.printersRef.appAboutToClose && !window.closeEndsNow)
            showWindow()
    }

    function hideToSystemTray() {
        if (!trayWanted || !trayLoader.item || !trayLoader.item.available)
            return false
        window.hide()
        if (stack.depth > 1)
            stack.pop(null, StackView.Immediate)
        return true
    }

    // Errors raised before the window existed (folders or settings that cannot be written): the rules
    // of the printer list would keep them out of the error dialog.
    function showStartupErrors() {
        if (!validationRef || !validationRef.hasError || validationRef.errors.length === 0)
            return
        if (globalSettings.showAndRaiseAppOnErrorAtInitialization)
            showWindow()
        validationDialog.open()
        console.info("[STARTUP] error dialog " + (validationDialog.visible ? "shown" : "not shown") + ": "
                     + validationRef.errors.join(" | "))
    }

    function alertSystemTrayIcon() {
        const tray = trayLoader.item
        if (tray && typeof tray.alert === "function")
            tray.alert(0)
    }

    function setupPages() {
        if (globalSettings.communicationType === "server")
            return ["GeneralSettings.qml", "ConnectionSettings.qml", "PaymentMethodsSettings.qml", "VatSettings.qml"]
        return ["GeneralSettings.qml", "ConnectionSettings.qml", "FoldersSettings.qml", "PaymentMethodsSettings.qml",
                "VatSettings.qml"]
    }

    function isSetupPage(name) {
        return setupPages().indexOf(name) >= 0
    }

    function currentSetupStep() {
        return setupPages().indexOf(currentPageName)
    }

    function headerContextText() {
        const fallback = qsTr("Driver imprimante fiscale")
        if (!currentPage)
            return fallback
        let text = (currentPage.title !== undefined && currentPage.title !== "") ? currentPage.title : fallback
        const setup = isSetupPage(currentPageName)
        if (currentPrinter && String(currentPrinter.name).trim() !== ""
                && (setup || currentPageName === "SettingsMenu.qml"))
            text += " • " + currentPrinter.name
        if (setup && currentPrinter && currentPrinter.index === 0)
            text += " • " + qsTr("Pasul %1 din %2").arg(currentSetupStep() + 1).arg(setupPages().length)
        return text
    }

    function pageHasUnsavedChanges() {
        return currentPage && typeof currentPage.hasUnsavedChanges === "function" && currentPage.hasUnsavedChanges()
    }

    function hasVisibleUnsavedState() {
        if (currentPageName === "AppSettings.qml")
            return pageHasUnsavedChanges()
        return isSetupPage(currentPageName)
    }

    function applyMaterialTheme() {
        AppControls.OrvaneTheme.currentTheme = themeManager.currentTheme
        window.Mat.Material.accent = themeManager.materialAccent
        window.Mat.Material.background = themeManager.materialBackground
        window.Mat.Material.foreground = themeManager.materialForeground
        window.Mat.Material.primary = themeManager.materialPrimary
    }

    // Pages are pushed by file name; a page this build lacks is shown as a placeholder with the same name.
    function pageComponent(fileName) {
        const component = Qt.createComponent("qrc:/qml/" + fileName)
        if (component.status === Component.Ready)
            return component
        return placeholderComponent
    }

    function pushPage(fileName, properties) {
        const component = pageComponent(fileName)
        const props = properties || {}
        if (component === placeholderComponent) {
            // Named at creation: the window's rules read the name as soon as the page becomes current.
            props.pageFile = fileName
            props.objectName = fileName
        }
        return stack.push(component, props)
    }

    function popToFirst(animated) {
        if (stack.depth > 1)
            stack.pop(null, animated ? StackView.PopTransition : StackView.Immediate)
    }

    function headerBack() {
        const name = currentPageName
        if (name === "SelectionPage.qml") {
            currentPage.closeSelection()
            return
        }
        if (name === "AppSettings.qml") {
            if (pageHasUnsavedChanges() && typeof window.openUnsavedSettingsDialog === "function") {
                window.openUnsavedSettingsDialog("back")
                return
            }
            if (typeof currentPage.discardSettings === "function")
                currentPage.discardSettings()
            stack.pop()
            return
        }
        if (currentPrinter && printersRef) {
            if (currentPrinter.index === 0) {
                if (name === "ConnectionSettings.qml") {
                    printersRef.destroyTemporaryFiscalPrinter()
                    if (currentPrinter.connectionType === 4)
                        printersRef.getUSBs()
                }
                if (name === "ConnectionSettings.qml" || name === "GeneralSettings.qml") {
                    printersRef.resetBluetoothConnection()
                    printersRef.stopBluetoothDiscoveryAgent()
                }
            } else {
                printersRef.discardCurrentPrinterCopy()
            }
        }
        stack.pop()
    }

    // The setup flow decides what save, next and delete do; these are its entry points.
    function headerSave() {
        if (typeof window.saveFromHeader === "function")
            window.saveFromHeader()
    }

    function headerNext() {
        if (typeof window.nextPageInSetup === "function")
            window.nextPageInSetup()
    }

    function headerDelete() {
        if (typeof window.deleteFromHeader === "function")
            window.deleteFromHeader()
    }

    function addPrinter() {
        if (!printersRef)
            return
        printersRef.newPrinter()
        pushPage("GeneralSettings.qml")
    }

    function applyCurrentPageRules() {
        if (validationRef)
            validationRef.setShouldBufferErrors(true)
        // Read from the stack itself: the derived name may not have been updated yet.
        const name = stack.currentItem ? stack.currentItem.objectName : ""
        if (name === "SelectionPage.qml") {
            headerButtons = []
            return
        }
        if (name === "AppSettings.qml") {
            headerButtons = ["save"]
            return
        }
        if (isSetupPage(name)) {
            if (currentPrinter && currentPrinter.index === 0) {
                const pages = setupPages()
                headerButtons = pages.indexOf(name) === pages.length - 1 ? ["save"] : ["next"]
                if (name === "FoldersSettings.qml")
                    currentPrinter.setDefaultMainDirectory()
            } else {
                headerButtons = ["save"]
            }
            return
        }
        headerButtons = []
        if (printersRef)
            printersRef.destroyTemporaryFiscalPrinter()
        if (name === "PrintersView.qml") {
            if (currentPrinter) {
                currentPrinter.setIsEdited(false)
                currentPrinter.setIsStatusViewed(false)
            }
            if (validationRef) {
                validationRef.setShouldBufferErrors(false)
                validationRef.unBuffer()
            }
        }
    }

    onCurrentPageChanged: {
        if (currentPage && currentPage.headerData !== undefined)
            currentPage.headerData = Qt.binding(function() { return window.headerButtons })
        applyCurrentPageRules()
    }

    onClosing: function(close) {
        const name = currentPageName
        if (name === "AppSettings.qml") {
            if (pageHasUnsavedChanges() && typeof window.openUnsavedSettingsDialog === "function") {
                window.openUnsavedSettingsDialog("close")
                close.accepted = false
                return
            }
            if (currentPage && typeof currentPage.discardSettings === "function")
                currentPage.discardSettings()
        } else if (currentPrinter && isSetupPage(name)) {
            if (typeof window.openUnsavedConfigurationDialog === "function")
                window.openUnsavedConfigurationDialog()
            close.accepted = false
            return
        }
        if (hideToSystemTray()) {
            close.accepted = false
            return
        }
        // Without a tray closing ends the program: it waits for printing to end, as the tray's close entry does.
        if (printersRef) {
            close.accepted = false
            printersRef.setAppAboutToClose(true)
        }
    }

    Component.onCompleted: {
        width = 1024
        height = 768
        themeManager.loadTheme(globalSettings.themeName)
        applyMaterialTheme()
        if (typeof openApiDocsAtStartup !== "undefined" && openApiDocsAtStartup
                && globalSettings.communicationType === "server")
            Qt.callLater(function() { window.pushPage("TallomerApiDocs.qml") })
        if (printersRef && printersRef.hasFileConfigurationErrors) {
            popToFirst(false)
            showWindow()
        }
    }

    // One line when the first frame is on the screen; start-up measurements look for it.
    Connections {
        id: firstFrame
        target: window
        function onFrameSwapped() {
            console.info("[STARTUP] main window shown")
            firstFrame.enabled = false
        }
    }

    Component {
        id: placeholderComponent
        PlaceholderPage {}
    }

    Connections {
        target: globalSettings
        function onThemeNameChanged() {
            themeManager.loadTheme(globalSettings.themeName)
            window.applyMaterialTheme()
        }
    }

    Connections {
        target: themeManager
        function onThemeChanged() { window.applyMaterialTheme() }
    }

    Connections {
        target: window.validationRef
        function onHasErrorChanged() {
            if (!window.validationRef.hasError)
                return
            if (globalSettings.showAndRaiseAppOnError) {
                window.showWindow()
                window.alertSystemTrayIcon()
            }
            if (globalSettings.appBusy)
                return
            const name = window.currentPageName
            if (name === "PrintersView.qml" || name === "StatusPrinter.qml")
                return
            if (name === "ConnectionSettings.qml" && window.currentPage.bluetoothInlineStatusActive)
                return
            validationDialog.open()
        }
        // Leaving a page clears its errors; an open dialog would be left red and empty.
        function onErrorsChanged() {
            if (window.validationRef.errors.length === 0 && validationDialog.visible)
                validationDialog.close()
        }
    }

    Connections {
        target: window.printersRef
        ignoreUnknownSignals: true
        function onPrinterErrorNotification(printerName, errors) {
            if (!errors || errors.length === 0)
                return
            const name = window.currentPageName
            if ((window.isSetupPage(name) || name === "AppSettings.qml") && !window.printersRef.appInitializing)
                return
            window.showWindow()
            window.alertSystemTrayIcon()
        }
        function onErrorAtInitialization() { window.showWindow() }
        function onHasFileConfigurationErrorsChanged() {
            if (!window.printersRef.hasFileConfigurationErrors)
                return
            Qt.callLater(function() {
                window.popToFirst(false)
                window.showWindow()
            })
        }
        function onFileModePreparationFinished(failedPrinters) {
            if (!failedPrinters || failedPrinters.length === 0)
                return
            window.popToFirst(false)
            window.showWindow()
            if (typeof window.openFileModeErrorDialog === "function")
                window.openFileModeErrorDialog(failedPrinters)
        }
        function onAppAboutToCloseChanged() {
            if (window.printersRef.appAboutToClose) {
                closingNotice.open()
                // The tray's close entry acts while the window is hidden: the notice comes up with the window,
                // unless the close ends at once (then the done signal follows in the same call).
                window.closeEndsNow = false
                Qt.callLater(window.showWhileCloseWaits)
            } else {
                closingNotice.close()
            }
        }
        function onAllPrintersDonePrinting() { window.closeEndsNow = true }
    }

    Connections {
        target: window.updateRef
        ignoreUnknownSignals: true
        function onUpdateAvailableNotification(version, notes) {
            const tray = trayLoader.item
            if (!tray)
                return
            let text = qsTr("Versiunea %1 este disponibilă.").arg(version)
            if (notes && notes !== "")
                text += "\n" + notes
            tray.showMessage(qsTr("Actualizare Tallomer"), text, Platform.SystemTrayIcon.Information, 10000)
        }
    }

    // Title bar drawn by the window itself on Linux.
    Rectangle {
        id: titleBar
        objectName: "titleBar"
        visible: window.linuxFrame
        width: parent.width
        height: visible ? 38 : 0
        color: "#F8F9FA"
        z: 3

        MouseArea {
            anchors.fill: parent
            onPressed: window.startSystemMove()
        }
        Text {
            anchors.centerIn: parent
            text: window.title
            font.family: AppControls.OrvaneTheme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: "#152238"
        }
        Rectangle {
            id: closeButton
            objectName: "titleCloseButton"
            width: 28
            height: 28
            radius: 14
            anchors.right: parent.right
            anchors.rightMargin: 7
            anchors.verticalCenter: parent.verticalCenter
            color: closeMouse.pressed ? "#F2B8B5" : (closeMouse.containsMouse ? "#FDECEA" : "transparent")
            Text {
                anchors.centerIn: parent
                text: "×"
                font.pixelSize: 20
                color: closeMouse.containsMouse ? "#B42318" : "#334155"
            }
            MouseArea {
                id: closeMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: window.close()
            }
        }
    }

    Rectangle {
        id: headerBar
        objectName: "headerBar"
        anchors.top: titleBar.bottom
        width: parent.width
        height: 64
        z: 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: AppControls.OrvaneTheme.orvaneHeader.gradientStart }
            GradientStop { position: 0.56; color: AppControls.OrvaneTheme.orvaneHeader.gradientMiddle }
            GradientStop { position: 1; color: AppControls.OrvaneTheme.orvaneHeader.gradientEnd }
        }

        Rectangle {
            anchors.top: parent.bottom
            width: parent.width
            height: 10
            gradient: Gradient {
                GradientStop { position: 0; color: "#33000000" }
                GradientStop { position: 1; color: "#00000000" }
            }
        }

        Row {
            id: leftGroup
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            AppControls.IconButton {
                objectName: "backButton"
                visible: stack.depth > 1
                icon: AppControls.OrvaneIcons.back
                iconColor: AppControls.OrvaneTheme.orvaneHeader.textColor
                hoverBackgroundColor: "#26FFFFFF"
                pressedBackgroundColor: "#40FFFFFF"
                tooltip: qsTr("Înapoi")
                anchors.verticalCenter: parent.verticalCenter
                onClicked: window.headerBack()
            }
            AppControls.IconButton {
                objectName: "settingsButton"
                visible: stack.depth <= 1
                icon: AppControls.OrvaneIcons.settings
                iconColor: AppControls.OrvaneTheme.orvaneHeader.textColor
                hoverBackgroundColor: "#26FFFFFF"
                pressedBackgroundColor: "#40FFFFFF"
                tooltip: qsTr("Setări driver")
                anchors.verticalCenter: parent.verticalCenter
                onClicked: window.pushPage("AppSettings.qml")
            }

            Item {
                id: identity
                objectName: "identityBlock"
                width: identityRow.implicitWidth + 12
                height: 52
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: identityMouse.containsMouse ? "#1FFFFFFF" : "transparent"
                }
                Row {
                    id: identityRow
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Image {
                        source: "qrc:/qml/icon/tallomer-app.svg"
                        width: 38
                        height: 38
                        sourceSize: Qt.size(76, 76)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Row {
                            spacing: 8
                            Text {
                                text: applicationDisplayName
                                color: AppControls.OrvaneTheme.orvaneHeader.textColor
                                font.family: AppControls.OrvaneTheme.fontFamily
                                font.pixelSize: 18
                                font.weight: Font.Bold
                            }
                            Rectangle {
                                height: 18
                                width: versionText.implicitWidth + 12
                                radius: 9
                                color: "#33FFFFFF"
                                anchors.verticalCenter: parent.verticalCenter
                                Text {
                                    id: versionText
                                    anchors.centerIn: parent
                                    text: "v" + applicationVersion // no-tr: version prefix
                                    color: AppControls.OrvaneTheme.orvaneHeader.textColor
                                    font.family: AppControls.OrvaneTheme.fontFamily
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                }
                            }
                        }
                        Text {
                            objectName: "headerContext"
                            text: window.headerContextText()
                            width: Math.min(implicitWidth, 420)
                            elide: Text.ElideRight
                            color: "#D9FFFFFF"
                            font.family: AppControls.OrvaneTheme.fontFamily
                            font.pixelSize: 12
                        }
                    }
                }
                MouseArea {
                    id: identityMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: window.openVersionHistory()
                }
                AppControls.OrvToolTip {
                    visible: identityMouse.containsMouse
                    text: qsTr("Versiunea %1 · Deschide istoricul versiunilor").arg(applicationVersion)
                }
            }
        }

        Row {
            id: rightGroup
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            layoutDirection: Qt.RightToLeft

            AppControls.IconButton {
                objectName: "addPrinterButton"
                visible: stack.depth <= 1 && window.printersRef !== null && window.printersRef.canAddNewPrinter
                icon: AppControls.OrvaneIcons.add
                iconColor: AppControls.OrvaneTheme.orvaneHeader.textColor
                hoverBackgroundColor: "#26FFFFFF"
                borderVisible: true
                tooltip: qsTr("Adaugă imprimantă")
                onClicked: window.addPrinter()
            }
            AppControls.IconButton {
                objectName: "deletePrinterButton"
                visible: window.currentPageName === "SettingsMenu.qml"
                enabled: !window.printerBusy
                icon: AppControls.OrvaneIcons.del
                iconColor: AppControls.OrvaneTheme.orvaneHeader.textColor
                hoverBackgroundColor: "#26FFFFFF"
                tooltip: qsTr("Șterge imprimanta")
                onClicked: window.headerDelete()
            }
            AppControls.IconButton {
                objectName: "nextButton"
                visible: window.headerButtons.indexOf("next") >= 0
                enabled: !window.printerBusy
                icon: AppControls.OrvaneIcons.forward
                iconColor: AppControls.OrvaneTheme.orvaneHeader.textColor
                hoverBackgroundColor: "#26FFFFFF"
                tooltip: qsTr("Înainte")
                onClicked: window.headerNext()
            }
            AppControls.IconButton {
                objectName: "documentationButton"
                visible: stack.depth <= 1 && globalSettings.communicationType === "server"
                         && window.printersRef !== null && window.printersRef.count > 0
                icon: AppControls.OrvaneIcons.communicationHttp
                iconColor: AppControls.OrvaneTheme.orvaneHeader.textColor
                hoverBackgroundColor: "#26FFFFFF"
                tooltip: qsTr("Ajutor și documentație API Tallomer")
                onClicked: window.pushPage("TallomerApiDocs.qml")
            }
            AppControls.IconButton {
                objectName: "auditButton"
                visible: stack.depth <= 1
                icon: AppControls.OrvaneIcons.audit
                iconColor: AppControls.OrvaneTheme.orvaneHeader.textColor
                hoverBackgroundColor: "#26FFFFFF"
                tooltip: qsTr("Audit operații")
                onClicked: window.pushPage("AuditView.qml")
            }
            AppControls.IconButton {
                objectName: "saveButton"
                visible: window.headerButtons.indexOf("save") >= 0
                enabled: !window.printerBusy
                icon: AppControls.OrvaneIcons.save
                iconColor: AppControls.OrvaneTheme.orvaneHeader.textColor
                hoverBackgroundColor: "#26FFFFFF"
                tooltip: qsTr("Salvează")
                onClicked: window.headerSave()
            }
            Rectangle {
                objectName: "unsavedBadge"
                visible: window.hasVisibleUnsavedState()
                height: 26
                width: unsavedText.implicitWidth + 20
                radius: 13
                color: AppControls.OrvaneTheme.brandOrange
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    id: unsavedText
                    anchors.centerIn: parent
                    text: window.currentPageName === "AppSettings.qml" ? qsTr("Modificări nesalvate") : qsTr("Configurare nesalvată")
                    color: "#FFFFFF"
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
        }
    }

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.top: headerBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: (window.keyboardShown ? inputPanel.y : footerBar.y) - y
        Behavior on height { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
        Component.onCompleted: window.pushPage("PrintersView.qml")
    }

    Rectangle {
        id: footerBar
        objectName: "footerBar"
        anchors.bottom: parent.bottom
        width: parent.width
        height: window.keyboardShown ? 0 : 30
        visible: height > 0
        color: AppControls.OrvaneTheme.orvaneSurface.toolbarColor
        Rectangle { width: parent.width; height: 1; color: AppControls.OrvaneTheme.orvaneSurface.borderColor }
        Text {
            objectName: "copyrightText"
            anchors.centerIn: parent
            text: window.copyrightText
            color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
            font.family: AppControls.OrvaneTheme.fontFamily
            font.pixelSize: 11
        }
    }

    InputPanel {
        id: inputPanel
        objectName: "inputPanel"
        z: 99
        readonly property bool wanted: Qt.inputMethod.visible && globalSettings.virtualKeyboardEnabled
        width: Math.min(980, window.width - 24)
        x: (window.width - width) / 2
        y: wanted ? window.height - height : window.height
        visible: wanted || y < window.height
        Behavior on y { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
        Component.onCompleted: {
            VirtualKeyboardSettings.styleName = isAndroid ? "Android" : "Desktop"
            VirtualKeyboardSettings.activeLocales = ["ro_RO", "en_US"]
            VirtualKeyboardSettings.locale = Qt.binding(function() { return globalSettings.lng === "en" ? "en_US" : "ro_RO" })
        }
    }

    Loader {
        id: trayLoader
        active: window.trayWanted
        sourceComponent: Platform.SystemTrayIcon {
            id: tray
            visible: true
            icon.source: "qrc:/qml/icon/ICON.ico"
            icon.name: "Tallomer"
            tooltip: qsTr("Tallomer\nDriver imprimante fiscale")
            onActivated: function(reason) {
                if (reason === Platform.SystemTrayIcon.Context)
                    trayMenu.openAt(trayMenuPositioner.positionForMenu(284, 194))
                else
                    window.showWindow()
            }
            onMessageClicked: window.showWindow()
            Component.onDestruction: hide()
        }
    }

    TrayMenu {
        id: trayMenu
        updateAvailable: window.updateRef ? window.updateRef.updateAvailable : false
        availableVersion: window.updateRef ? window.updateRef.availableVersion : ""
        onShowRequested: window.showWindow()
        onQuitRequested: {
            if (window.printersRef)
                window.printersRef.setAppAboutToClose(true)
            else
                Qt.quit()
        }
        onUpdatesRequested: {
            window.showWindow()
            if (window.currentPageName !== "AppSettings.qml")
                window.pushPage("AppSettings.qml")
        }
    }

    SetupFlow {
        id: setupFlow
        window: window
    }

    function nextPageInSetup() { setupFlow.nextPageInSetup() }
    function saveFromHeader() { setupFlow.saveFromHeader() }
    function deleteFromHeader() { setupFlow.deleteFromHeader() }
    function requestPaymentMethodsAndAdvance() { setupFlow.requestPaymentMethodsAndAdvance() }
    function advanceAfterConnectionTest() { setupFlow.advanceAfterConnectionTest() }
    function requestAppSettingsSave(action) { setupFlow.requestAppSettingsSave(action) }
    function completeAppSettingsSave(action) { setupFlow.completeAppSettingsSave(action) }
    function openUnsavedConfigurationDialog() { setupFlow.openUnsavedConfigurationDialog() }
    function openUnsavedSettingsDialog(kind) { setupFlow.openUnsavedSettingsDialog(kind) }
    function openFileModeErrorDialog(names) { setupFlow.openFileModeErrorDialog(names) }

    function openVersionHistory() {
        changelogPopup.loadChangelog()
        changelogPopup.open()
    }

    ChangelogPopup {
        id: changelogPopup
    }

    Connections {
        target: window.currentPage
        ignoreUnknownSignals: true
        function onShowVersionHistoryRequested() { window.openVersionHistory() }
    }

    AppControls.OrvDialog {
        id: validationDialog
        objectName: "validationDialog"
        themeName: globalSettings.themeName
        messageType: typeError
        buttonMode: modeOk
        okText: "OK" // no-tr: the same in both languages
        message: window.validationRef ? window.validationRef.errors.join("\n") : ""
        onOkClicked: if (window.validationRef) window.validationRef.reset()
    }

    AppControls.OrvDialog {
        id: closingNotice
        objectName: "closingNotice"
        themeName: globalSettings.themeName
        messageType: typeInfo
        buttonMode: modeNone
        message: qsTr("Aplicația asteaptă ca imprimantele să termine de printat")
    }

    AppControls.OrvDialog {
        id: versionDialog
        objectName: "versionDialog"
        themeName: globalSettings.themeName
        messageType: typeInfo
        buttonMode: modeOk
        title: applicationDisplayName + " " + applicationVersion
        message: window.copyrightText
    }
}
