import QtQuick
import QtQuick.Controls
import "Controls" as AppControls

AppControls.OrvanePage {
    id: page
    objectName: "SettingsMenu.qml"
    title: qsTr("Meniu setări")

    readonly property bool fileMode: globalSettings.communicationType !== "server"
    readonly property bool mobile: (typeof isAndroid !== "undefined" && isAndroid) || (typeof isIOS !== "undefined" && isIOS)
    readonly property bool wide: width >= 620
    readonly property var entries: {
        const list = [
            { text: qsTr("Setări generale"), page: "GeneralSettings.qml", icon: AppControls.OrvaneIcons.settings,
              description: fileMode ? qsTr("Identificare, format fișier și opțiuni de tipărire")
                                    : qsTr("Identificare și opțiuni de tipărire") },
            { text: qsTr("Setări conexiune"), page: "ConnectionSettings.qml", icon: AppControls.OrvaneIcons.testConnection,
              description: mobile ? qsTr("Conexiunea LAN a imprimantei") : qsTr("Port serial, rețea, USB sau Bluetooth") }
        ]
        if (fileMode)
            list.push({ text: qsTr("Setări directoare"), page: "FoldersSettings.qml", icon: AppControls.OrvaneIcons.openFolder,
                        description: qsTr("Foldere de intrare, răspuns și arhivare") })
        list.push({ text: qsTr("Metode de plată"), page: "PaymentMethodsSettings.qml", icon: AppControls.OrvaneIcons.payMethods,
                    description: qsTr("Corespondența metodelor fiscale") })
        list.push({ text: qsTr("Cote TVA"), page: "VatSettings.qml", icon: AppControls.OrvaneIcons.vatRates,
                    description: qsTr("Corespondența cotelor configurate pe imprimantă") })
        return list
    }

    function openSection(fileName) {
        printers.copyCurrentPrinter()
        if (typeof window !== "undefined" && window && typeof window.pushPage === "function")
            window.pushPage(fileName)
        else if (page.StackView.view)
            page.StackView.view.push(Qt.resolvedUrl(fileName))
    }

    AppControls.Card {
        x: 10
        y: 10
        width: parent.width - 20
        height: Math.min(parent.height - 20, menuColumn.height + 32)
        radius: 12
        elevationLevel: 1
        backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor
        Column {
            id: menuColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14
            Column {
                visible: page.wide
                spacing: 2
                Text {
                    text: qsTr("Configurare imprimantă")
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                    color: AppControls.OrvaneTheme.orvaneSurface.textColor
                }
                Text {
                    text: qsTr("Alege secțiunea pe care vrei să o configurezi")
                    font.family: AppControls.OrvaneTheme.fontFamily
                    font.pixelSize: 12
                    color: AppControls.OrvaneTheme.orvaneSurface.subtleTextColor
                }
            }
            Grid {
                id: grid
                width: parent.width
                columns: !page.wide ? 1 : (page.fileMode ? 3 : 2)
                spacing: 12
                Repeater {
                    model: page.entries
                    AppControls.CardButton {
                        required property var modelData
                        objectName: "menu_" + modelData.page
                        width: (grid.width - grid.spacing * (grid.columns - 1)) / grid.columns
                        height: 82
                        buttonText: modelData.text
                        description: modelData.description
                        icon: modelData.icon
                        onClicked: page.openSection(modelData.page)
                    }
                }
            }
        }
    }
}
