import QtQuick
import QtQuick.Controls

Page {
    id: page

    property string name: ""
    property var headerData: []
    property color backgroundColor: OrvaneTheme.orvanePage.backgroundColor
    property color floatingLabelSurfaceColor: backgroundColor
    property url backgroundImage: OrvaneTheme.orvanePage.backgroundImage
    property bool printerWorking: false
    property string workingText: qsTr("Comunicare cu imprimanta…")

    font.family: OrvaneTheme.fontFamily

    header: Item {
        objectName: "workingStrip"
        height: page.printerWorking ? 36 : 0
        visible: page.printerWorking
        implicitHeight: height

        Row {
            anchors.centerIn: parent
            spacing: 10
            PrinterActivity {
                running: page.printerWorking
                anchors.verticalCenter: parent.verticalCenter
            }
            OrvaneLabel {
                text: page.workingText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: OrvaneBackOfficeBackground {
        themeName: OrvaneTheme.currentTheme
    }
}
