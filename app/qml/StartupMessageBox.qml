// The already-running notice: another instance holds the lock but does not answer, or it is closing and
// did not end in the time this start waited for it.
StartupNotice {
    readonly property bool closing: typeof instanceClosing !== "undefined" && instanceClosing

    heading: closing ? qsTr("Tallomer se închide") : qsTr("Tallomer este deja pornit")
    message: closing
             ? qsTr("Instanța pornită așteaptă ca imprimantele să termine de printat și apoi se închide.")
             : qsTr("O altă instanță rulează deja, iar driverul fiscal continuă să funcționeze în fundal.")
    hint: closing
          ? qsTr("Porniți din nou Tallomer după ce aplicația s-a închis.")
          : qsTr("Pentru a deschide interfața existentă, folosește pictograma Tallomer din zona de notificări, lângă ceas.")
}
