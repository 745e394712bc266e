import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

FocusScope {
    id: control

    property string textRole: ""
    property string valueRole: ""
    property var comboModel: []
    property bool showSearch: true
    property real pointSize: 11
    property int currentIndex: -1
    property string currentValue: ""
    property string displayText: ""
    property string label: ""
    property color floatingLabelBackgroundColor: OrvaneTheme.floatingLabelSurface(control)
    readonly property bool touchMode: Qt.platform.os === "android"
    readonly property bool opened: dropDown.opened || touchPopup.opened
    readonly property bool floating: displayText !== "" || opened || activeFocus
    readonly property int itemHeight: touchMode ? 68 : 40
    readonly property string searchText: touchMode ? touchSearch.input.text : searchBox.input.text
    readonly property bool searching: showSearch && searchText !== ""
    readonly property var filteredIndexes: {
        const out = []
        const items = Array.isArray(comboModel) ? comboModel : []
        const needle = searchText.toLowerCase()
        for (let i = 0; i < items.length; ++i) {
            if (!searching || textOf(items[i]).toLowerCase().indexOf(needle) >= 0)
                out.push(i)
        }
        return out
    }
    readonly property string plainLabel: label.replace(/[\s:]+$/, "")

    signal optionSelected(int idx, string text, string value)

    implicitWidth: 250
    implicitHeight: touchMode ? 64 : 48
    opacity: enabled ? 1.0 : 0.55
    activeFocusOnTab: true

    Accessible.role: Accessible.ComboBox
    Accessible.name: label

    function memberText(item, role) {
        if (item === undefined || item === null)
            return ""
        if (role !== "" && typeof item === "object")
            return item[role] === undefined || item[role] === null ? "" : String(item[role])
        return String(item)
    }
    function textOf(item) { return memberText(item, textRole) }
    function valueOf(item) { return memberText(item, valueRole) }

    function valueAt(idx) {
        if (!Array.isArray(comboModel) || idx < 0 || idx >= comboModel.length)
            return ""
        return valueOf(comboModel[idx])
    }

    function indexOfValue(valueText) {
        if (!Array.isArray(comboModel))
            return -1
        const wanted = String(valueText).toLowerCase()
        for (let i = 0; i < comboModel.length; ++i) {
            if (valueOf(comboModel[i]).toLowerCase() === wanted)
                return i
        }
        return -1
    }

    function clearSelection() {
        currentIndex = -1
        currentValue = ""
        displayText = ""
    }

    function selectIndex(idx) {
        if (!Array.isArray(comboModel) || idx < 0 || idx >= comboModel.length)
            return
        const item = comboModel[idx]
        const text = textOf(item)
        const value = valueOf(item)
        currentIndex = idx
        displayText = text
        currentValue = value
        optionSelected(idx, text, value)
    }

    function selectFromPage(idx) { selectIndex(idx) }

    function setValue(valueText) {
        const idx = indexOfValue(valueText)
        if (idx >= 0) {
            currentIndex = idx
            displayText = textOf(comboModel[idx])
            currentValue = valueOf(comboModel[idx])
        } else {
            currentIndex = -1
            displayText = String(valueText)
            currentValue = String(valueText)
        }
    }

    function findSelectionStack() {
        let p = control.parent
        while (p) {
            if (p.selectionStack !== undefined && p.selectionStack)
                return p.selectionStack
            p = p.parent
        }
        const w = control.Window.window
        return w && w.selectionStack !== undefined ? w.selectionStack : null
    }

    function openSelector() {
        if (touchMode) {
            const stack = findSelectionStack()
            if (stack) {
                stack.push("qrc:/qml/SelectionPage.qml", {
                    selectionTitle: plainLabel,
                    options: comboModel,
                    textRole: textRole,
                    valueRole: valueRole,
                    showSearch: showSearch,
                    selectedIndex: currentIndex,
                    selectionTarget: control
                })
                return
            }
            touchPopup.open()
            return
        }
        if (dropDown.opened)
            dropDown.close()
        else
            dropDown.open()
    }

    function selectFromList(idx) {
        selectIndex(idx)
        searchBox.input.focus = false
        touchSearch.input.focus = false
        Qt.inputMethod.hide()
        dropDown.close()
        touchPopup.close()
    }

    Keys.onSpacePressed: openSelector()
    Keys.onReturnPressed: openSelector()
    Keys.onEnterPressed: openSelector()
    Keys.onDownPressed: openSelector()

    HoverHandler {
        id: hover
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    // Desktop field.
    Rectangle {
        id: outline
        visible: !control.touchMode
        x: 1
        y: 6
        width: control.width - 2
        height: control.height - 8
        radius: 10
        color: control.enabled ? OrvaneTheme.orvaneComboBox.backgroundColor : OrvaneTheme.orvaneComboBox.disabledColor
        border.width: (control.opened || control.activeFocus) ? 2 : 1
        border.color: (control.opened || control.activeFocus) ? OrvaneTheme.orvaneTextBox.focusBorderColor
                      : (hover.hovered ? OrvaneTheme.orvaneTextBox.hoverBorderColor : OrvaneTheme.orvaneComboBox.borderColor)
        Behavior on border.color { ColorAnimation { duration: 150 } }

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 13
            anchors.right: chevron.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: control.displayText !== "" ? control.displayText : (control.floating ? "" : control.label)
            color: control.displayText !== "" ? OrvaneTheme.orvaneComboBox.textColor : OrvaneTheme.orvaneTextBox.placeholderColor
            font.family: OrvaneTheme.fontFamily
            font.pointSize: control.pointSize
            elide: Text.ElideRight
        }
        ThemedIcon {
            id: chevron
            width: 20
            height: 20
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            source: OrvaneIcons.down
            color: OrvaneTheme.orvaneTextBox.placeholderColor
            rotation: control.opened ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: 120 } }
        }
    }
    Rectangle {
        visible: !control.touchMode && control.floating && control.label !== ""
        x: 11
        height: 16
        y: outline.y - height / 2
        width: Math.min(floatText.implicitWidth + 12, control.width - 24)
        color: control.floatingLabelBackgroundColor
        Text {
            id: floatText
            anchors.centerIn: parent
            width: parent.width - 12
            text: control.label
            font.family: OrvaneTheme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Medium
            elide: Text.ElideRight
            color: (control.opened || control.activeFocus) ? OrvaneTheme.orvaneTextBox.focusBorderColor
                                                           : OrvaneTheme.orvaneTextBox.placeholderColor
        }
    }

    // Touch field.
    Rectangle {
        visible: control.touchMode
        anchors.fill: parent
        radius: 12
        color: touchMouse.pressed ? OrvaneTheme.orvaneSurface.hoverColor : OrvaneTheme.orvaneSurface.raisedColor
        border.width: 1
        border.color: hover.hovered ? OrvaneTheme.brandBlue : OrvaneTheme.orvaneSurface.borderColor
        Column {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.right: parent.right
            anchors.rightMargin: 44
            anchors.verticalCenter: parent.verticalCenter
            Text {
                text: control.plainLabel
                font.family: OrvaneTheme.fontFamily
                font.pointSize: 9.5
                color: OrvaneTheme.orvaneSurface.subtleTextColor
            }
            Text {
                width: parent.width
                text: control.displayText !== "" ? control.displayText : qsTr("Selectează")
                font.family: OrvaneTheme.fontFamily
                font.pointSize: 11.5
                font.weight: control.displayText !== "" ? Font.DemiBold : Font.Normal
                color: OrvaneTheme.orvaneSurface.textColor
                elide: Text.ElideRight
            }
        }
        ThemedIcon {
            width: 24; height: 24
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            source: OrvaneIcons.forward
            color: OrvaneTheme.brandBlue
        }
    }

    MouseArea {
        id: touchMouse
        anchors.fill: parent
        onClicked: {
            control.forceActiveFocus()
            control.openSelector()
        }
    }

    component SearchBox: Rectangle {
        id: box
        property alias input: input
        radius: 8
        color: OrvaneTheme.orvaneSurface.raisedColor
        border.width: 1
        border.color: input.activeFocus ? OrvaneTheme.brandOrange : OrvaneTheme.orvaneSurface.fieldBorderColor
        readonly property color ink: OrvaneTheme.orvaneSurface.textColor
        ThemedIcon {
            id: magnifier
            x: 10
            width: 18; height: 18
            anchors.verticalCenter: parent.verticalCenter
            source: OrvaneIcons.search
            color: Qt.rgba(box.ink.r, box.ink.g, box.ink.b, 0.5)
        }
        TextInput {
            id: input
            objectName: "searchInput"
            anchors.left: magnifier.right
            anchors.leftMargin: 8
            anchors.right: clearIcon.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            color: box.ink
            font.family: OrvaneTheme.fontFamily
            font.pointSize: control.pointSize
            selectByMouse: true
            Text {
                visible: input.text === ""
                text: qsTr("Caută...")
                color: Qt.rgba(box.ink.r, box.ink.g, box.ink.b, 0.5)
                font: input.font
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Item {
            id: clearIcon
            width: 26
            height: parent.height
            anchors.right: parent.right
            anchors.rightMargin: 4
            visible: input.text !== ""
            ThemedIcon {
                anchors.centerIn: parent
                width: 18; height: 18
                source: OrvaneIcons.clear
                color: Qt.rgba(box.ink.r, box.ink.g, box.ink.b, 0.6)
            }
            MouseArea {
                id: clearMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: input.text = ""
            }
            OrvToolTip {
                visible: clearMouse.containsMouse
                text: qsTr("Șterge căutarea")
            }
        }
    }

    component OptionList: ListView {
        id: list
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: control.filteredIndexes
        spacing: control.touchMode ? 8 : 0
        delegate: Rectangle {
            id: option
            required property int modelData
            readonly property bool current: modelData === control.currentIndex
            width: list.width
            height: control.itemHeight
            radius: control.touchMode ? 12 : 6
            color: current ? OrvaneTheme.brandBlueSelected
                           : (optionMouse.containsMouse ? OrvaneTheme.orvaneComboBox.hoverColor
                                                        : (control.touchMode ? OrvaneTheme.orvaneSurface.raisedColor : "transparent"))
            border.width: control.touchMode ? (current ? 2 : 1) : 0
            border.color: current ? OrvaneTheme.brandBlue : OrvaneTheme.orvaneSurface.borderColor
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 13
                anchors.right: parent.right
                anchors.rightMargin: control.touchMode ? 44 : 8
                anchors.verticalCenter: parent.verticalCenter
                text: control.textOf(control.comboModel[option.modelData])
                elide: Text.ElideRight
                color: OrvaneTheme.orvaneComboBox.textColor
                font.family: OrvaneTheme.fontFamily
                font.pointSize: control.pointSize
            }
            ThemedIcon {
                visible: control.touchMode && option.current
                width: 22; height: 22
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                source: OrvaneIcons.success
                color: OrvaneTheme.brandBlue
            }
            MouseArea {
                id: optionMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: control.selectFromList(option.modelData)
            }
        }
        Text {
            anchors.centerIn: parent
            visible: list.count === 0
            text: qsTr("Nu există rezultate")
            color: OrvaneTheme.orvaneSurface.subtleTextColor
            font.family: OrvaneTheme.fontFamily
        }
    }

    Popup {
        id: dropDown
        objectName: "dropDown"
        // A child of the box, so that it stays aligned inside scrolling views at any scale.
        parent: control
        width: control.width
        padding: 4
        readonly property int listPart: Math.min((Array.isArray(control.comboModel) ? control.comboModel.length : 0) * 40, 240)
        readonly property int searchPart: control.showSearch ? 36 + 12 : 0
        height: Math.max(searchPart + listPart + 8, searchPart + 40)
        readonly property bool opensUp: {
            const w = control.Window.window
            if (!w)
                return false
            const bottom = control.mapToItem(null, 0, control.height + 2 + height).y
            return bottom > w.height - 8
        }
        y: opensUp ? -height - 2 : control.height + 2
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onAboutToShow: searchBox.input.text = ""

        background: Item {
            DropShadow {
                anchors.fill: dropBg
                source: dropBg
                color: "#26000000"
                radius: 0.28 * 32
                samples: 19
                verticalOffset: 4
                transparentBorder: true
            }
            Rectangle {
                id: dropBg
                anchors.fill: parent
                radius: 10
                color: OrvaneTheme.orvaneSurface.raisedColor
                border.width: 1
                border.color: OrvaneTheme.orvaneSurface.borderColor
            }
        }

        contentItem: Column {
            spacing: 0
            SearchBox {
                id: searchBox
                visible: control.showSearch
                width: parent.width - 8
                x: 4
                height: visible ? 36 : 0
            }
            Item { width: 1; height: control.showSearch ? 5 : 0 }
            Rectangle {
                visible: control.showSearch
                width: parent.width
                height: visible ? 1 : 0
                color: OrvaneTheme.orvaneSurface.borderColor
            }
            Item { width: 1; height: control.showSearch ? 6 : 0 }
            OptionList {
                objectName: "optionList"
                width: parent.width
                height: dropDown.availableHeight - (control.showSearch ? 48 : 0)
            }
        }
    }

    Popup {
        id: touchPopup
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        dim: false
        padding: 0
        onAboutToShow: {
            touchSearch.input.text = ""
            touchSearch.input.focus = false
            Qt.inputMethod.hide()
        }
        onOpened: touchList.positionViewAtIndex(Math.max(0, control.filteredIndexes.indexOf(control.currentIndex)), ListView.Center)
        background: Rectangle { color: OrvaneTheme.orvanePage.backgroundColor }
        contentItem: Column {
            Rectangle {
                width: parent.width
                height: 72
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: OrvaneTheme.orvaneHeader.gradientStart }
                    GradientStop { position: 0.56; color: OrvaneTheme.orvaneHeader.gradientMiddle }
                    GradientStop { position: 1; color: OrvaneTheme.orvaneHeader.gradientEnd }
                }
                Rectangle {
                    x: 10
                    width: 52; height: 52; radius: 26
                    anchors.verticalCenter: parent.verticalCenter
                    color: backMouse.pressed ? "#33FFFFFF" : "transparent"
                    ThemedIcon {
                        anchors.centerIn: parent
                        width: 28; height: 28
                        source: OrvaneIcons.back
                        color: OrvaneTheme.orvaneHeader.textColor
                    }
                    MouseArea {
                        id: backMouse
                        anchors.fill: parent
                        onClicked: {
                            Qt.inputMethod.hide()
                            touchPopup.close()
                        }
                    }
                }
                Text {
                    anchors.centerIn: parent
                    text: control.plainLabel !== "" ? control.plainLabel : qsTr("Selectează o opțiune")
                    color: OrvaneTheme.orvaneHeader.textColor
                    font.family: OrvaneTheme.fontFamily
                    font.pointSize: 15
                    font.weight: Font.DemiBold
                }
            }
            SearchBox {
                id: touchSearch
                visible: control.showSearch
                x: 16
                width: parent.width - 32
                height: visible ? 56 : 0
            }
            OptionList {
                id: touchList
                x: 16
                width: parent.width - 32
                height: touchPopup.height - 72 - (control.showSearch ? 56 + 16 : 0) - 16
            }
        }
    }
}
