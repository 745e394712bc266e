import QtQuick
import QtQuick.Controls
import "Controls" as AppControls

// Stands in for a page that this build does not contain yet, so that navigation keeps working.
AppControls.OrvanePage {
    id: page

    property string pageFile: ""


    function isDataInvalid() { return false }

    AppControls.Card {
        anchors.centerIn: parent
        width: 520
        height: 180
        elevationLevel: 2
        backgroundColor: AppControls.OrvaneTheme.orvaneSurface.raisedColor

        Column {
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 12
            AppControls.ThemedIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36
                height: 36
                source: AppControls.OrvaneIcons.info
                color: AppControls.OrvaneTheme.brandBlue
            }
            AppControls.OrvaneLabel {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 16
                font.weight: Font.DemiBold
                text: page.title !== "" ? page.title : qsTr("Pagină indisponibilă")
            }
            AppControls.OrvaneLabel {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                labelType: AppControls.OrvaneLabel.LabelType.Info
                text: qsTr("Această secțiune nu este disponibilă în versiunea instalată.")
            }
        }
    }
}
