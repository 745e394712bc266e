import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Controls" as AppControls

// Edits a working copy of the program-wide settings; nothing is stored before saveSettings().
AppControls.OrvanePage {
    id: page
    objectName: "AppSettings.qml"
    title: qsTr("Setări driver")

    readonly property bool compactLayout: width < 620
    readonly property bool desktopBuild: !isAndroid && !isIOS
    readonly property string portPattern: "^([1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])$"
    readonly property bool portAcceptable: new RegExp(portPattern).test(portField.txtText)

    property string savedThemeName: ""
    property string savedLanguage: ""
    property string selectedTheme: ""
    property string selectedType: "file"

    signal showVersionHistoryRequested()

    function selectedLanguage() { return languageBox.currentValue !== "" ? languageBox.currentValue : savedLanguage }
    function tokenText() { return lanTokenField.txtText.trim() }

    function hasUnsavedChanges() {
        if (selectedTheme !== savedThemeName || selectedLanguage() !== savedLanguage)
            return true
        if (!isIOS) {
            if (selectedType !== globalSettings.communicationType
                    || portField.txtText !== String(globalSettings.httpPort)
                    || lanSwitch.checked !== globalSettings.httpLanEnabled
                    || tokenText() !== globalSettings.httpAuthToken)
                return true
        }
        return startupSwitch.checked !== globalSettings.runAppOnStartup
            || raiseAtInitSwitch.checked !== globalSettings.showAndRaiseAppOnErrorAtInitialization
            || raiseSwitch.checked !== globalSettings.showAndRaiseAppOnError
            || keyboardSwitch.checked !== globalSettings.virtualKeyboardEnabled
    }

    function needsFileModeMigration() {
        return !isIOS && globalSettings.communicationType === "server" && selectedType === "file"
    }

    function discardSettings() {
        themeManager.loadTheme(globalSettings.themeName)
    }

    function checkBeforePop() {
        discardSettings()
        return true
    }

    function isDataInvalid() {
        if (isIOS)
            return false
        if (selectedType === "server" && (portField.txtText === "" || Number(portField.txtText) === 0 || !portAcceptable)) {
            validation.setHasError(true)
            validation.addError(qsTr("Portul nu poate fi gol"))
            return true
        }
        if (selectedType === "server" && lanSwitch.checked && tokenText().length < 16) {
            validation.setHasError(true)
            validation.addError(qsTr("Tokenul pentru accesul HTTP din rețea trebuie să aibă cel puțin 16 caractere."))
            return true
        }
        return false
    }

    function saveSettings() {
        if (selectedTheme !== globalSettings.themeName)
            globalSettings.setThemeName(selectedTheme)
        const language = selectedLanguage()
        globalSettings.setLng(language)
        savedLanguage = language
        if (!isIOS) {
            // A port left empty or out of range while the HTTP tiles are hidden keeps the stored one.
            if (portAcceptable)
                globalSettings.setHttpPort(Number(portField.txtText))
            globalSettings.setHttpLanEnabled(lanSwitch.checked)
            globalSettings.setHttpAuthToken(tokenText())
            globalSettings.setCommunicationType(selectedType, true)
        }
        globalSettings.setShowAndRaiseAppOnErrorAtInitialization(raiseAtInitSwitch.checked)
        globalSettings.setShowAndRaiseAppOnError(raiseSwitch.checked)
        globalSettings.setRunAppOnStartup(startupSwitch.checked)
        globalSettings.setVirtualKeyboardEnabled(keyboardSwitch.checked)
        globalSettings.sync()
        if (isAndroid)
            androidServiceController.restart()
    }

    function themeDisplayName(name) {
        return name === "dark" ? qsTr("Întunecată") : name === "light" ? qsTr("Clasică") : qsTr("Albastră")
    }

    function activeChannels() {
        const names = []
        if (globalSettings.androidAidlEnabled) names.push("AIDL")
        if (globalSettings.androidIntentEnabled) names.push("Intent")
        if (globalSettings.androidHttpEnabled) names.push("HTTP")
        return names.length > 0 ? qsTr("Canale active: %1").arg(names.join(" · ")) : qsTr("Niciun canal extern activ")
    }

    function pushOwnPage(fileName, properties) {
        if (typeof window !== "undefined" && window && typeof window.pushPage === "function")
            window.pushPage(fileName, properties)
        else if (StackView.view)
            StackView.view.push(Qt.resolvedUrl(fileName), properties || {})
    }

    Component.onCompleted: {
        savedThemeName = globalSettings.themeName
        selectedTheme = savedThemeName
        savedLanguage = globalSettings.lng
        selectedType = globalSettings.communicationType === "server" ? "server" : "file"
        if (!isIOS)
            globalSettings.refreshHttpLanEndpoints()
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        anchors.margins: 10
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 15

            UpdateCard {
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                compactLayout: page.compactLayout
            }

            AppControls.Card {
                objectName: "behaviourCard"
                visible: page.desktopBuild
                Layout.fillWidth: true
                Layout.preferredHeight: behaviourColumn.implicitHeight + 32
                elevationLevel: 1
                ColumnLayout {
                    id: behaviourColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    AppControls.OrvaneLabel { text: qsTr("Comportament"); font.bold: true; font.pointSize: 12 }
                    AppControls.AppSwitch {
                        id: startupSwitch
                        objectName: "startupSwitch"
                        Layout.fillWidth: true
                        text: qsTr("Rulează aplicația la pornirea sistemului de operare")
                        Component.onCompleted: checked = globalSettings.runAppOnStartup
                    }
                    AppControls.AppSwitch {
                        id: raiseAtInitSwitch
                        objectName: "raiseAtInitSwitch"
                        Layout.fillWidth: true
                        text: qsTr("Arată aplicația când apar erori la deschiderea aplicației")
                        description: qsTr("Deschide fereastra dacă o imprimantă are probleme la pornirea Tallomer.")
                        Component.onCompleted: checked = globalSettings.showAndRaiseAppOnErrorAtInitialization
                    }
                    AppControls.AppSwitch {
                        id: raiseSwitch
                        objectName: "raiseSwitch"
                        visible: raiseAtInitSwitch.checked
                        Layout.fillWidth: true
                        text: qsTr("Arată aplicația când apar erori")
                        description: qsTr("Aduce fereastra în față pentru erorile operațiilor, nu pentru verificările periodice.")
                        Component.onCompleted: checked = globalSettings.showAndRaiseAppOnError
                    }
                    AppControls.AppSwitch {
                        id: keyboardSwitch
                        objectName: "keyboardSwitch"
                        Layout.fillWidth: true
                        text: qsTr("Tastatură virtuală")
                        Component.onCompleted: checked = globalSettings.virtualKeyboardEnabled
                    }
                }
            }

            AppControls.CardButton {
                visible: isAndroid
                Layout.fillWidth: true
                Layout.preferredHeight: 96
                buttonText: qsTr("Aspect")
                icon: AppControls.OrvaneIcons.themeLight
                description: qsTr("Temă: %1").arg(page.themeDisplayName(globalSettings.themeName))
                onClicked: page.pushOwnPage("AppAppearanceSettings.qml")
            }
            AppControls.CardButton {
                visible: isAndroid
                Layout.fillWidth: true
                Layout.preferredHeight: 96
                buttonText: qsTr("Limbă")
                iconText: globalSettings.lng === "en" ? "EN" : "RO" // no-tr: language codes
                description: qsTr("Limba interfeței: %1").arg(globalSettings.lng === "en" ? "English" : "Română") // no-tr: each language is named in itself
                onClicked: page.pushOwnPage("AppLanguageSettings.qml")
            }
            AppControls.CardButton {
                visible: isAndroid
                Layout.fillWidth: true
                Layout.preferredHeight: 96
                buttonText: qsTr("Integrare și comunicație")
                icon: AppControls.OrvaneIcons.communicationHttp
                description: page.activeChannels()
                onClicked: page.pushOwnPage("AppCommunicationSettings.qml")
            }

            AppControls.Card {
                objectName: "appearanceCard"
                visible: !isAndroid
                Layout.fillWidth: true
                Layout.preferredHeight: appearanceColumn.implicitHeight + 32
                elevationLevel: 1
                ColumnLayout {
                    id: appearanceColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 10
                    AppControls.OrvaneLabel { text: qsTr("Aspect"); font.bold: true; font.pointSize: 12 }
                    AppControls.OrvaneLabel { text: qsTr("Temă:") }
                    AppControls.ThemeSelector {
                        id: themeSelector
                        objectName: "themeSelector"
                        Layout.fillWidth: true
                        Component.onCompleted: currentValue = globalSettings.themeName
                        onSelected: function(themeId) {
                            page.selectedTheme = themeId
                            themeManager.loadTheme(themeId)
                        }
                    }
                    AppControls.OrvComboBox {
                        id: languageBox
                        objectName: "languageBox"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 48
                        label: qsTr("Limba interfeței:")
                        showSearch: false
                        textRole: "text"
                        valueRole: "value"
                        comboModel: [{ text: "Română", value: "ro" }, { text: "English", value: "en" }] // no-tr: each language is named in itself
                        Component.onCompleted: setValue(globalSettings.lng === "en" ? "en" : "ro")
                    }
                }
            }

            AppControls.Card {
                objectName: "communicationCard"
                visible: !isAndroid
                Layout.fillWidth: true
                Layout.preferredHeight: communicationColumn.implicitHeight + 32
                elevationLevel: 1
                ColumnLayout {
                    id: communicationColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 10
                    AppControls.OrvaneLabel { text: qsTr("Comunicație"); font.bold: true; font.pointSize: 12 }
                    AppControls.OrvaneLabel { text: qsTr("Tip comunicație driver:") }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        Repeater {
                            model: [{ text: qsTr("Fișier"), value: "file" }, { text: qsTr("HTTP"), value: "server" }]
                            delegate: Rectangle {
                                required property var modelData
                                objectName: "typeTile_" + modelData.value
                                readonly property bool selected: page.selectedType === modelData.value
                                Layout.fillWidth: true
                                implicitHeight: 40
                                radius: 8
                                color: selected || tileMouse.containsMouse ? AppControls.OrvaneTheme.orvaneSurface.hoverColor
                                                                           : AppControls.OrvaneTheme.orvaneSurface.raisedColor
                                border.width: selected ? 2 : 1
                                border.color: selected ? AppControls.OrvaneTheme.brandBlue
                                                       : AppControls.OrvaneTheme.orvaneSurface.fieldBorderColor
                                AppControls.OrvaneLabel {
                                    anchors.centerIn: parent
                                    text: modelData.text
                                    font.bold: parent.selected
                                }
                                MouseArea {
                                    id: tileMouse
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: page.selectedType = modelData.value
                                }
                            }
                        }
                    }
                    AppControls.OrvTextField {
                        id: portField
                        objectName: "portField"
                        visible: page.selectedType === "server"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 48
                        label: qsTr("Port HTTP:")
                        inputMethodHints: Qt.ImhDigitsOnly
                        txtValidator: RegularExpressionValidator { regularExpression: /^[0-9]{0,5}$/ }
                        invalid: visible && !page.portAcceptable
                        toolTipText: qsTr("Introduceți un port HTTP între 1 și 65535.")
                        Component.onCompleted: txtText = String(globalSettings.httpPort)
                    }
                    AppControls.AppSwitch {
                        id: lanSwitch
                        objectName: "lanSwitch"
                        visible: page.selectedType === "server"
                        Layout.fillWidth: true
                        text: qsTr("Permite accesul HTTP din rețeaua locală")
                        description: qsTr("Permite aplicațiilor din aceeași rețea Wi-Fi să trimită cereri către Tallomer.")
                        Component.onCompleted: checked = globalSettings.httpLanEnabled
                        // The editable token is hidden again with the switch off; what it then holds is
                        // saved as the token in force, so it goes back to the stored one.
                        onToggled: {
                            if (checked && page.tokenText() === "")
                                lanTokenField.txtText = globalSettings.generateHttpAuthToken()
                            else if (!checked)
                                lanTokenField.txtText = globalSettings.httpAuthToken
                        }
                    }
                    RowLayout {
                        visible: page.selectedType === "server" && !lanSwitch.checked
                        Layout.fillWidth: true
                        spacing: 10
                        AppControls.OrvTextField {
                            id: apiTokenField
                            objectName: "apiTokenField"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 48
                            readOnly: true
                            label: qsTr("Token API HTTP")
                            // The token in force once the page is saved.
                            txtText: page.tokenText() !== "" ? page.tokenText() : globalSettings.httpApiToken
                            toolTipText: qsTr("Trimite tokenul în headerul Authorization: Bearer sau X-Tallomer-Token.")
                        }
                        AppControls.OrvButton {
                            objectName: "regenerateButton"
                            text: qsTr("Generează")
                            enabled: globalSettings.httpAuthToken === ""
                            onClicked: globalSettings.regenerateHttpApiToken()
                        }
                    }
                    RowLayout {
                        visible: page.selectedType === "server" && lanSwitch.checked
                        Layout.fillWidth: true
                        spacing: 10
                        AppControls.OrvTextField {
                            id: lanTokenField
                            objectName: "lanTokenField"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 48
                            label: qsTr("Token acces HTTP")
                            invalid: txtText.trim().length < 16
                            toolTipText: qsTr("Trimite tokenul în header-ul Authorization: Bearer sau X-Tallomer-Token.")
                            Component.onCompleted: txtText = globalSettings.httpAuthToken
                        }
                        AppControls.OrvButton {
                            objectName: "generateLanTokenButton"
                            variant: "outlined"
                            text: qsTr("Generează")
                            tooltip: qsTr("Generează un token nou pentru accesul din rețea")
                            onClicked: lanTokenField.txtText = globalSettings.generateHttpAuthToken()
                        }
                    }
                    AppControls.OrvaneLabel {
                        visible: page.selectedType === "server" && lanSwitch.checked
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        font.pointSize: 8.5
                        text: (globalSettings.httpLanEndpoints !== ""
                               ? qsTr("Adrese active:") + "\n" + globalSettings.httpLanEndpoints
                               : qsTr("Conectează dispozitivul la Wi-Fi pentru afișarea adresei.")) + "\n" + qsTr("Header: X-Tallomer-Token")
                    }
                }
            }

            AppControls.Card {
                objectName: "aboutCard"
                Layout.fillWidth: true
                Layout.preferredHeight: 84
                elevationLevel: 1
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    Image {
                        source: "qrc:/qml/icon/tallomer-app.png"
                        sourceSize: Qt.size(48, 48)
                        Layout.preferredWidth: 48
                        Layout.preferredHeight: 48
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        AppControls.OrvaneLabel { text: applicationDisplayName; font.bold: true }
                        AppControls.OrvaneLabel { text: qsTr("Versiunea curentă: %1").arg(applicationVersion) }
                    }
                    AppControls.OrvButton {
                        objectName: "versionHistoryButton"
                        variant: "outlined"
                        text: qsTr("Istoric versiuni")
                        tooltip: qsTr("Vezi modificările din toate versiunile")
                        onClicked: page.showVersionHistoryRequested()
                    }
                }
            }
        }
    }
}
