// The already-running notice: another instance holds the lock but does not answer.
StartupNotice {
    heading: qsTr("Tallomer este deja pornit")
    message: qsTr("O altă instanță rulează deja, iar driverul fiscal continuă să funcționeze în fundal.")
    hint: qsTr("Pentru a deschide interfața existentă, folosește pictograma Tallomer din zona de notificări, lângă ceas.")
}
