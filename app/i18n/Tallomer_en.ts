<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ro_RO">
<context>
    <name>AndroidChannelSettings</name>
    <message>
        <source>Port HTTP</source>
        <translation>HTTP port</translation>
    </message>
    <message>
        <source>Configurare Intent</source>
        <translation>Intent setup</translation>
    </message>
    <message>
        <source>Configurare HTTP</source>
        <translation>HTTP setup</translation>
    </message>
    <message>
        <source>Configurare AIDL</source>
        <translation>AIDL setup</translation>
    </message>
    <message>
        <source>Intent folosește un broadcast explicit și este util când aplicația client nu poate integra SDK-ul AAR.</source>
        <translation>Intent uses an explicit broadcast and is useful when the client app cannot include the AAR SDK.</translation>
    </message>
    <message>
        <source>HTTP folosește aceleași rute și aceleași JSON-uri local și prin Wi-Fi. Diferă numai adresa de bază.</source>
        <translation>HTTP uses the same routes and the same JSON locally and over Wi-Fi. Only the base address differs.</translation>
    </message>
    <message>
        <source>AIDL este canalul recomandat pentru aplicații Android instalate pe același dispozitiv.</source>
        <translation>AIDL is the recommended channel for Android apps installed on the same device.</translation>
    </message>
    <message>
        <source>Clientul se integrează prin arhiva SDK tallomer-aidl-client.aar.</source>
        <translation>The client integrates through the tallomer-aidl-client.aar SDK archive.</translation>
    </message>
    <message>
        <source>Activează Intent</source>
        <translation>Turn on Intent</translation>
    </message>
    <message>
        <source>Activează HTTP pentru aplicații externe</source>
        <translation>Turn on HTTP for external apps</translation>
    </message>
    <message>
        <source>Activează AIDL</source>
        <translation>Turn on AIDL</translation>
    </message>
    <message>
        <source>Comenzile noi primite prin acest canal sunt acceptate numai când opțiunea este activă.</source>
        <translation>New commands received through this channel are accepted only while this option is on.</translation>
    </message>
    <message>
        <source>Permite accesul din rețeaua Wi-Fi</source>
        <translation>Allow access from the Wi-Fi network</translation>
    </message>
    <message>
        <source>Dezactivat înseamnă acces HTTP numai de pe telefon.</source>
        <translation>Off means HTTP access from the phone only.</translation>
    </message>
    <message>
        <source>Adrese active:</source>
        <translation>Active addresses:</translation>
    </message>
    <message>
        <source>Conectați telefonul la Wi-Fi pentru afișarea adresei.</source>
        <translation>Connect the phone to Wi-Fi to show the address.</translation>
    </message>
    <message>
        <source>Introduceți un port HTTP valid.</source>
        <translation>Enter a valid HTTP port.</translation>
    </message>
    <message>
        <source>Salvează configurația</source>
        <translation>Save the configuration</translation>
    </message>
</context>
<context>
    <name>AndroidDriverHelp</name>
    <message>
        <source>Integrare aplicații Android</source>
        <translation>Android app integration</translation>
    </message>
    <message>
        <source>AIDL — recomandat</source>
        <translation>AIDL — recommended</translation>
    </message>
    <message>
        <source>Intent explicit</source>
        <translation>Explicit Intent</translation>
    </message>
    <message>
        <source>HTTP API — local sau prin Wi-Fi</source>
        <translation>HTTP API — local or over Wi-Fi</translation>
    </message>
    <message>
        <source>aplicațiile de pe același dispozitiv</source>
        <translation>apps on the same device</translation>
    </message>
    <message>
        <source>aplicațiile care pot trimite un broadcast explicit</source>
        <translation>apps that can send an explicit broadcast</translation>
    </message>
    <message>
        <source>adresa din rețea se detectează</source>
        <translation>the network address is detected</translation>
    </message>
    <message>
        <source>Cum primește Tallomer comenzile</source>
        <translation>How Tallomer receives commands</translation>
    </message>
    <message>
        <source>SDK AIDL: %1</source>
        <translation>AIDL SDK: %1</translation>
    </message>
    <message>
        <source>Toate canalele active trimit comenzile în aceeași poartă persistentă și în aceeași coadă de imprimare.</source>
        <translation>All active channels send commands through the same persistent gateway and into the same print queue.</translation>
    </message>
    <message>
        <source>Aplicație Android (AIDL)</source>
        <translation>Android app (AIDL)</translation>
    </message>
    <message>
        <source>Comunicare directă pe același dispozitiv</source>
        <translation>Direct communication on the same device</translation>
    </message>
    <message>
        <source>Intent Android</source>
        <translation>Android Intent</translation>
    </message>
    <message>
        <source>Alternativă de compatibilitate</source>
        <translation>Compatibility alternative</translation>
    </message>
    <message>
        <source>HTTP API</source>
        <translation>HTTP API</translation>
    </message>
    <message>
        <source>Local sau prin Wi-Fi</source>
        <translation>Local or over Wi-Fi</translation>
    </message>
    <message>
        <source>Activ</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Dezactivat</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Testează serviciul HTTP</source>
        <translation>Test the HTTP service</translation>
    </message>
    <message>
        <source>Deschide exemplele AIDL executabile</source>
        <translation>Open the runnable AIDL examples</translation>
    </message>
    <message>
        <source>Deschide exemplele Intent executabile</source>
        <translation>Open the runnable Intent examples</translation>
    </message>
    <message>
        <source>Deschide documentația executabilă</source>
        <translation>Open the runnable documentation</translation>
    </message>
    <message>
        <source>Activează mai întâi canalul din setările driverului</source>
        <translation>First turn on the channel in the driver settings</translation>
    </message>
    <message>
        <source>Disponibilitate: %1</source>
        <translation>Availability: %1</translation>
    </message>
    <message>
        <source>Răspunsul final sosește prin canalul folosit, corelat prin clientRequestId.</source>
        <translation>The final response arrives through the channel used, matched by clientRequestId.</translation>
    </message>
    <message>
        <source>Copiază exemplul</source>
        <translation>Copy the example</translation>
    </message>
    <message>
        <source>Partajează</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>Copiază linkul AAR</source>
        <translation>Copy the AAR link</translation>
    </message>
    <message>
        <source>Partajează linkul AAR</source>
        <translation>Share the AAR link</translation>
    </message>
    <message>
        <source>SDK AIDL Tallomer pentru integrarea aplicațiilor Android:
%1</source>
        <translation>Tallomer AIDL SDK for integrating Android apps:
%1</translation>
    </message>
    <message>
        <source>SDK AIDL Tallomer</source>
        <translation>Tallomer AIDL SDK</translation>
    </message>
    <message>
        <source>Reguli comune</source>
        <translation>Common rules</translation>
    </message>
    <message>
        <source>La o reîncercare folosiți același clientRequestId: aceeași valoare nu tipărește un alt document.</source>
        <translation>When retrying, use the same clientRequestId: the same value does not print another document.</translation>
    </message>
    <message>
        <source>printerId este UUID-ul vizibil al imprimantei.</source>
        <translation>printerId is the printer&apos;s visible UUID.</translation>
    </message>
    <message>
        <source>Tokenul din setări este obligatoriu pentru orice aplicație externă.</source>
        <translation>The token from the settings is required for every external app.</translation>
    </message>
    <message>
        <source>„accepted” înseamnă că tranzacția a fost memorată, nu tipărită.</source>
        <translation>“accepted” means the transaction was stored, not printed.</translation>
    </message>
    <message>
        <source>Auditul păstrează canalul, cererea, imprimanta și rezultatul final, corelate prin ID-ul cererii.</source>
        <translation>The audit log keeps the channel, the request, the printer and the final result, matched by the request ID.</translation>
    </message>
</context>
<context>
    <name>ApiDocumentationController</name>
    <message>
        <source>Radacina documentului trebuie sa fie un obiect JSON.</source>
        <translation>The document root must be a JSON object.</translation>
    </message>
    <message>
        <source>JSON invalid la pozitia %1: %2</source>
        <translation>Invalid JSON at position %1: %2</translation>
    </message>
    <message>
        <source>Portul HTTP trebuie sa fie intre 1 si 65535.</source>
        <translation>The HTTP port must be between 1 and 65535.</translation>
    </message>
</context>
<context>
    <name>AppAppearanceSettings</name>
    <message>
        <source>Aspect</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>Tema aplicației</source>
        <translation>Application theme</translation>
    </message>
    <message>
        <source>Selectați aspectul folosit în interfață.</source>
        <translation>Select the appearance of the interface.</translation>
    </message>
    <message>
        <source>Salvează aspectul</source>
        <translation>Save the appearance</translation>
    </message>
</context>
<context>
    <name>AppCommunicationSettings</name>
    <message>
        <source>Integrare și comunicație</source>
        <translation>Integration and communication</translation>
    </message>
    <message>
        <source>Activ</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Dezactivat</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Canale de comunicație</source>
        <translation>Communication channels</translation>
    </message>
    <message>
        <source>Poți activa unul sau mai multe canale. Toate folosesc aceeași coadă de imprimare și același audit, fără să se blocheze reciproc.</source>
        <translation>You can turn on one or more channels. They all use the same print queue and the same audit log, without blocking each other.</translation>
    </message>
    <message>
        <source>Aplicație Android (AIDL)</source>
        <translation>Android app (AIDL)</translation>
    </message>
    <message>
        <source>Configurare pentru integrarea prin SDK-ul AAR</source>
        <translation>Setup for integration through the AAR SDK</translation>
    </message>
    <message>
        <source>Intent Android</source>
        <translation>Android Intent</translation>
    </message>
    <message>
        <source>Configurare pentru broadcast explicit</source>
        <translation>Setup for explicit broadcast</translation>
    </message>
    <message>
        <source>HTTP API</source>
        <translation>HTTP API</translation>
    </message>
    <message>
        <source>Port, acces local și acces prin Wi-Fi</source>
        <translation>Port, local access and Wi-Fi access</translation>
    </message>
    <message>
        <source>Securitate comună</source>
        <translation>Shared security</translation>
    </message>
    <message>
        <source>Același token protejează AIDL, Intent și HTTP. Regenerarea lui necesită actualizarea tuturor aplicațiilor client.</source>
        <translation>The same token protects AIDL, Intent and HTTP. Generating a new one means updating every client app.</translation>
    </message>
    <message>
        <source>Token acces driver</source>
        <translation>Driver access token</translation>
    </message>
    <message>
        <source>Generează alt token</source>
        <translation>Generate a new token</translation>
    </message>
    <message>
        <source>Tokenul trebuie să aibă cel puțin 16 caractere.</source>
        <translation>The token must have at least 16 characters.</translation>
    </message>
    <message>
        <source>Salvează tokenul</source>
        <translation>Save the token</translation>
    </message>
</context>
<context>
    <name>AppLanguageSettings</name>
    <message>
        <source>Limbă</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Limba interfeței</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>Alegeți limba folosită pentru meniuri și mesaje.</source>
        <translation>Choose the language of menus and messages.</translation>
    </message>
    <message>
        <source>Salvează limba</source>
        <translation>Save the language</translation>
    </message>
</context>
<context>
    <name>AppPaths</name>
    <message>
        <source>Accesul la %1 nu a putut fi restrâns la proprietar: alți utilizatori ai calculatorului ar putea citi datele.</source>
        <translation>Access to %1 could not be restricted to its owner: other users of the computer might read the data.</translation>
    </message>
    <message>
        <source>Comenzile în așteptare din instalarea veche (%1 fișiere din %2) nu au fost preluate, ca să nu fie tipărite a doua oară. Dacă nu au fost tipărite, mutați-le în dosarul „Bonuri Noi” al imprimantei.</source>
        <translation>The waiting orders of the older installation (%1 files in %2) were not taken over, so that they are not printed a second time. If they were not printed, move them into the printer&apos;s &quot;Bonuri Noi&quot; folder.</translation>
    </message>
    <message>
        <source>În instalarea veche, %1 este o legătură simbolică, pe care Tallomer nu o urmează.</source>
        <translation>In the older installation, %1 is a symbolic link, which Tallomer does not follow.</translation>
    </message>
    <message>
        <source>În instalarea veche, %1 poate fi modificat și de alți utilizatori ai calculatorului.</source>
        <translation>In the older installation, %1 can also be changed by other users of the computer.</translation>
    </message>
    <message>
        <source>În instalarea veche, %1 aparține altui cont al calculatorului.</source>
        <translation>In the older installation, %1 belongs to another account of the computer.</translation>
    </message>
    <message>
        <source>În instalarea veche, %1 nu poate fi citit.</source>
        <translation>In the older installation, %1 cannot be read.</translation>
    </message>
    <message>
        <source>%1 din instalarea veche nu a putut fi copiat în dosarul de date al programului.</source>
        <translation>%1 of the older installation could not be copied into the program&apos;s data folder.</translation>
    </message>
    <message>
        <source>Înlocuiți legătura cu fișierul sau dosarul spre care arată, sau ștergeți-o, apoi porniți din nou Tallomer.</source>
        <translation>Replace the link by the file or folder it points to, or delete it, then start Tallomer again.</translation>
    </message>
    <message>
        <source>Lăsați dreptul de scriere doar proprietarului (de exemplu: chmod go-w &quot;%1&quot;), apoi porniți din nou Tallomer.</source>
        <translation>Let only its owner write to it (for example: chmod go-w &quot;%1&quot;), then start Tallomer again.</translation>
    </message>
    <message>
        <source>Cereți administratorului calculatorului să îl treacă pe contul dumneavoastră (chown) sau să îl mute din instalarea veche, apoi porniți din nou Tallomer.</source>
        <translation>Ask the computer&apos;s administrator to give it to your account (chown) or to move it out of the older installation, then start Tallomer again.</translation>
    </message>
    <message>
        <source>Dați contului dumneavoastră dreptul de a-l citi (de exemplu: chmod u+rX &quot;%1&quot;), apoi porniți din nou Tallomer; comenzile din el sunt preluate atunci.</source>
        <translation>Give your account the right to read it (for example: chmod u+rX &quot;%1&quot;), then start Tallomer again; the orders in it are taken over then.</translation>
    </message>
    <message>
        <source>Verificați spațiul liber și drepturile dosarului de date, apoi porniți din nou Tallomer.</source>
        <translation>Check the free space and the rights of the data folder, then start Tallomer again.</translation>
    </message>
</context>
<context>
    <name>AppSettings</name>
    <message>
        <source>Setări driver</source>
        <translation>Driver settings</translation>
    </message>
    <message>
        <source>Portul nu poate fi gol</source>
        <translation>The port cannot be empty</translation>
    </message>
    <message>
        <source>Tokenul pentru accesul HTTP din rețea trebuie să aibă cel puțin 16 caractere.</source>
        <translation>The token for HTTP access from the network must have at least 16 characters.</translation>
    </message>
    <message>
        <source>Întunecată</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>Clasică</source>
        <translation>Classic</translation>
    </message>
    <message>
        <source>Albastră</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Canale active: %1</source>
        <translation>Active channels: %1</translation>
    </message>
    <message>
        <source>Niciun canal extern activ</source>
        <translation>No external channel active</translation>
    </message>
    <message>
        <source>Comportament</source>
        <translation>Behaviour</translation>
    </message>
    <message>
        <source>Rulează aplicația la pornirea sistemului de operare</source>
        <translation>Run the application when the operating system starts</translation>
    </message>
    <message>
        <source>Arată aplicația când apar erori la deschiderea aplicației</source>
        <translation>Show the application when errors occur at start-up</translation>
    </message>
    <message>
        <source>Deschide fereastra dacă o imprimantă are probleme la pornirea Tallomer.</source>
        <translation>Opens the window if a printer has problems when Tallomer starts.</translation>
    </message>
    <message>
        <source>Arată aplicația când apar erori</source>
        <translation>Show the application when errors occur</translation>
    </message>
    <message>
        <source>Aduce fereastra în față pentru erorile operațiilor, nu pentru verificările periodice.</source>
        <translation>Brings the window to the front for operation errors, not for periodic checks.</translation>
    </message>
    <message>
        <source>Tastatură virtuală</source>
        <translation>Virtual keyboard</translation>
    </message>
    <message>
        <source>Aspect</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>Temă: %1</source>
        <translation>Theme: %1</translation>
    </message>
    <message>
        <source>Limbă</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Limba interfeței: %1</source>
        <translation>Interface language: %1</translation>
    </message>
    <message>
        <source>Integrare și comunicație</source>
        <translation>Integration and communication</translation>
    </message>
    <message>
        <source>Temă:</source>
        <translation>Theme:</translation>
    </message>
    <message>
        <source>Limba interfeței:</source>
        <translation>Interface language:</translation>
    </message>
    <message>
        <source>Comunicație</source>
        <translation>Communication</translation>
    </message>
    <message>
        <source>Tip comunicație driver:</source>
        <translation>Driver communication type:</translation>
    </message>
    <message>
        <source>Fișier</source>
        <translation>File</translation>
    </message>
    <message>
        <source>HTTP</source>
        <translation>HTTP</translation>
    </message>
    <message>
        <source>Port HTTP:</source>
        <translation>HTTP port:</translation>
    </message>
    <message>
        <source>Introduceți un port HTTP între 1 și 65535.</source>
        <translation>Enter an HTTP port between 1 and 65535.</translation>
    </message>
    <message>
        <source>Permite accesul HTTP din rețeaua locală</source>
        <translation>Allow HTTP access from the local network</translation>
    </message>
    <message>
        <source>Permite aplicațiilor din aceeași rețea Wi-Fi să trimită cereri către Tallomer.</source>
        <translation>Lets apps on the same Wi-Fi network send requests to Tallomer.</translation>
    </message>
    <message>
        <source>Token API HTTP</source>
        <translation>HTTP API token</translation>
    </message>
    <message>
        <source>Trimite tokenul în headerul Authorization: Bearer sau X-Tallomer-Token.</source>
        <translation>Send the token in the Authorization: Bearer or X-Tallomer-Token header.</translation>
    </message>
    <message>
        <source>Generează</source>
        <translation>Generate</translation>
    </message>
    <message>
        <source>Token acces HTTP</source>
        <translation>HTTP access token</translation>
    </message>
    <message>
        <source>Trimite tokenul în header-ul Authorization: Bearer sau X-Tallomer-Token.</source>
        <translation>Send the token in the Authorization: Bearer or X-Tallomer-Token header.</translation>
    </message>
    <message>
        <source>Generează un token nou pentru accesul din rețea</source>
        <translation>Generate a new token for network access</translation>
    </message>
    <message>
        <source>Adrese active:</source>
        <translation>Active addresses:</translation>
    </message>
    <message>
        <source>Conectează dispozitivul la Wi-Fi pentru afișarea adresei.</source>
        <translation>Connect the device to Wi-Fi to show the address.</translation>
    </message>
    <message>
        <source>Header: X-Tallomer-Token</source>
        <translation>Header: X-Tallomer-Token</translation>
    </message>
    <message>
        <source>Versiunea curentă: %1</source>
        <translation>Current version: %1</translation>
    </message>
    <message>
        <source>Istoric versiuni</source>
        <translation>Version history</translation>
    </message>
    <message>
        <source>Vezi modificările din toate versiunile</source>
        <translation>See the changes in every version</translation>
    </message>
</context>
<context>
    <name>AuditService</name>
    <message>
        <source>Dosarul de audit nu poate fi creat: %1</source>
        <translation>The audit folder cannot be created: %1</translation>
    </message>
</context>
<context>
    <name>AuditView</name>
    <message>
        <source>Audit · %1</source>
        <translation>Audit · %1</translation>
    </message>
    <message>
        <source>Audit operații</source>
        <translation>Operations audit</translation>
    </message>
    <message>
        <source>Se încarcă auditul…</source>
        <translation>Loading the audit log…</translation>
    </message>
</context>
<context>
    <name>AuditViewContent</name>
    <message>
        <source>Toate imprimantele</source>
        <translation>All printers</translation>
    </message>
    <message>
        <source>Primit</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>JSON primit</source>
        <translation>Received JSON</translation>
    </message>
    <message>
        <source>Imprimantă</source>
        <translation>Printer</translation>
    </message>
    <message>
        <source>JSON trimis imprimantei</source>
        <translation>JSON sent to the printer</translation>
    </message>
    <message>
        <source>Răspuns</source>
        <translation>Response</translation>
    </message>
    <message>
        <source>JSON răspuns</source>
        <translation>Response JSON</translation>
    </message>
    <message>
        <source>Detalii</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Detalii tehnice</source>
        <translation>Technical details</translation>
    </message>
    <message>
        <source>Caută după imprimantă, ID, acțiune sau rută</source>
        <translation>Search by printer, ID, action or route</translation>
    </message>
    <message>
        <source>Filtrează auditul</source>
        <translation>Filter the audit log</translation>
    </message>
    <message>
        <source>Audit indisponibil: %1</source>
        <translation>Audit log unavailable: %1</translation>
    </message>
    <message>
        <source>Aplicație</source>
        <translation>Application</translation>
    </message>
    <message>
        <source>Se încarcă următoarele evenimente…</source>
        <translation>Loading the next events…</translation>
    </message>
    <message>
        <source>Derulați pentru mai multe evenimente</source>
        <translation>Scroll for more events</translation>
    </message>
    <message>
        <source>Nu există evenimente pentru filtrele selectate.</source>
        <translation>There are no events for the selected filters.</translation>
    </message>
    <message>
        <source>Selectați un eveniment</source>
        <translation>Select an event</translation>
    </message>
    <message>
        <source>Atingeți un eveniment din listă pentru a vedea conținutul și detaliile asociate.</source>
        <translation>Tap an event in the list to see its content and details.</translation>
    </message>
    <message>
        <source>Închide</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>%1 · ID %2</source>
        <translation>%1 · ID %2</translation>
    </message>
    <message>
        <source>Partajează</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>Copiază</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Filtre audit</source>
        <translation>Audit filters</translation>
    </message>
    <message>
        <source>De la data</source>
        <translation>From date</translation>
    </message>
    <message>
        <source>Până la data</source>
        <translation>To date</translation>
    </message>
    <message>
        <source>Caută imprimanta</source>
        <translation>Search for a printer</translation>
    </message>
    <message>
        <source>Nicio imprimantă găsită</source>
        <translation>No printer found</translation>
    </message>
    <message>
        <source>Astăzi</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>Aplică filtrele</source>
        <translation>Apply the filters</translation>
    </message>
</context>
<context>
    <name>AuditWorker</name>
    <message>
        <source>Baza de audit nu poate fi deschisă: %1</source>
        <translation>The audit database cannot be opened: %1</translation>
    </message>
    <message>
        <source>tabelul audit_events are alte coloane (%1)</source>
        <translation>the audit_events table has other columns (%1)</translation>
    </message>
    <message>
        <source>Schema audit invalidă: %1</source>
        <translation>Invalid audit schema: %1</translation>
    </message>
    <message>
        <source>tabelul audit_events are alte coloane (%1); fișierul a fost păstrat ca %2, iar jurnalul continuă într-un fișier nou.</source>
        <translation>the audit_events table has other columns (%1); the file was kept as %2 and the log continues in a new file.</translation>
    </message>
    <message>
        <source>fișierul %1 are alte coloane și nu poate fi mutat deoparte</source>
        <translation>the file %1 has other columns and cannot be moved aside</translation>
    </message>
    <message>
        <source>Evenimente de audit pierdute: %1.</source>
        <translation>Audit events lost: %1.</translation>
    </message>
    <message>
        <source>Evenimentul de audit nu a putut fi salvat: %1</source>
        <translation>The audit event could not be saved: %1</translation>
    </message>
    <message>
        <source>Baza de audit nu poate fi citită (%1), iar fișierul %2 nu poate fi mutat deoparte</source>
        <translation>The audit database cannot be read (%1), and the file %2 cannot be moved aside</translation>
    </message>
    <message>
        <source>Baza de audit nu poate fi citită (%1); fișierul a fost păstrat ca %2, iar jurnalul continuă într-un fișier nou.</source>
        <translation>The audit database cannot be read (%1); the file was kept as %2 and the log continues in a new file.</translation>
    </message>
    <message>
        <source>Fișierul de audit %1 a fost înlocuit sau șters în timpul rulării; jurnalul continuă în fișierul aflat acum la această cale.</source>
        <translation>The audit file %1 was replaced or deleted while the program ran; the log continues in the file now at that path.</translation>
    </message>
    <message>
        <source>Dosarul de audit nu poate fi creat: %1</source>
        <translation>The audit folder cannot be created: %1</translation>
    </message>
    <message>
        <source>Dosarul de audit %1 a fost șters în timpul rulării și a fost creat din nou; lipsesc %2 evenimente salvate deja. Jurnalul continuă într-un fișier nou.</source>
        <translation>The audit folder %1 was deleted while the program ran and has been made again; %2 events already saved are missing. The log continues in a new file.</translation>
    </message>
    <message>
        <source>Fișierul de audit %1 a fost înlocuit, golit sau modificat în timpul rulării; lipsesc %2 evenimente salvate deja. Jurnalul continuă în fișierul aflat acum la această cale.</source>
        <translation>The audit file %1 was replaced, emptied or changed while the program ran; %2 events already saved are missing. The log continues in the file now at that path.</translation>
    </message>
    <message>
        <source>Baza de audit nu poate fi citită: %1</source>
        <translation>The audit database cannot be read: %1</translation>
    </message>
    <message>
        <source>Fișierul de audit %1 a fost modificat în timpul rulării și nu poate fi preluat așa cum este.</source>
        <translation>The audit file %1 was changed while the program ran and cannot be taken over as it is.</translation>
    </message>
</context>
<context>
    <name>ChangelogPopup</name>
    <message>
        <source>Ce este nou?</source>
        <translation>What&apos;s new?</translation>
    </message>
    <message>
        <source>Istoric indisponibil</source>
        <translation>History unavailable</translation>
    </message>
    <message>
        <source>Istoricul versiunilor nu a putut fi incarcat.</source>
        <translation>The version history could not be loaded.</translation>
    </message>
    <message>
        <source>Închide</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>ConnectionSettings</name>
    <message>
        <source>Setări conexiune</source>
        <translation>Connection settings</translation>
    </message>
    <message>
        <source>Se testează conexiunea USB…</source>
        <translation>Testing the USB connection…</translation>
    </message>
    <message>
        <source>Se verifică starea imprimantei înainte de salvare…</source>
        <translation>Checking the printer status before saving…</translation>
    </message>
    <message>
        <source>Comunicare cu imprimanta…</source>
        <translation>Communicating with the printer…</translation>
    </message>
    <message>
        <source>Fără imprimantă</source>
        <translation>No printer</translation>
    </message>
    <message>
        <source>Fară</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Pară</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>Impară</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>Comunicarea cu imprimanta Bluetooth nu a putut fi verificată.</source>
        <translation>Communication with the Bluetooth printer could not be verified.</translation>
    </message>
    <message>
        <source>imprimanta selectată</source>
        <translation>the selected printer</translation>
    </message>
    <message>
        <source>Se asociază %1. Confirmă dialogul de asociere afișat de Android; Tallomer va continua automat după confirmare.</source>
        <translation>Pairing %1. Confirm the pairing dialog shown by Android; Tallomer will continue automatically after confirmation.</translation>
    </message>
    <message>
        <source>Se asociază %1 și se identifică serviciul serial Bluetooth…</source>
        <translation>Pairing %1 and identifying the Bluetooth serial service…</translation>
    </message>
    <message>
        <source>Imprimantă</source>
        <translation>Printer</translation>
    </message>
    <message>
        <source>Tip imprimantă:</source>
        <translation>Printer type:</translation>
    </message>
    <message>
        <source>Cod operator</source>
        <translation>Operator code</translation>
    </message>
    <message>
        <source>Parolă operator</source>
        <translation>Operator password</translation>
    </message>
    <message>
        <source>Conexiune</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Tip conexiune imprimantă:</source>
        <translation>Printer connection type:</translation>
    </message>
    <message>
        <source>Reîncarcă dispozitivele USB</source>
        <translation>Reload USB devices</translation>
    </message>
    <message>
        <source>Port serial:</source>
        <translation>Serial port:</translation>
    </message>
    <message>
        <source>Căutare porturi în curs…</source>
        <translation>Searching for ports…</translation>
    </message>
    <message>
        <source>Reîncarcă porturile seriale</source>
        <translation>Reload serial ports</translation>
    </message>
    <message>
        <source>Se caută porturi seriale timp de câteva secunde…</source>
        <translation>Searching for serial ports for a few seconds…</translation>
    </message>
    <message>
        <source>Viteză:</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>Biți de date:</source>
        <translation>Data bits:</translation>
    </message>
    <message>
        <source>Paritate</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>Biți de stop:</source>
        <translation>Stop bits:</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Parolă</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Se testează</source>
        <translation>Testing</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Se trimite bonul de test și se așteaptă confirmarea imprimantei. Puteți continua să consultați pagina.</source>
        <translation>Sending the test receipt and waiting for the printer to confirm it. You can keep browsing the page.</translation>
    </message>
    <message>
        <source>Imprimante Bluetooth</source>
        <translation>Bluetooth printers</translation>
    </message>
    <message>
        <source>Se caută dispozitive Bluetooth…</source>
        <translation>Searching for Bluetooth devices…</translation>
    </message>
    <message>
        <source>1 dispozitiv găsit</source>
        <translation>1 device found</translation>
    </message>
    <message>
        <source>%1 dispozitive găsite</source>
        <translation>%1 devices found</translation>
    </message>
    <message>
        <source>Caută din nou imprimante Bluetooth</source>
        <translation>Search again for Bluetooth printers</translation>
    </message>
    <message>
        <source>Caută...</source>
        <translation>Search...</translation>
    </message>
    <message>
        <source>Dispozitiv fără nume</source>
        <translation>Unnamed device</translation>
    </message>
    <message>
        <source>Asociere Bluetooth în curs</source>
        <translation>Bluetooth pairing in progress</translation>
    </message>
    <message>
        <source>Se verifică legătura cu imprimanta</source>
        <translation>Checking the link with the printer</translation>
    </message>
    <message>
        <source>Conexiunea Bluetooth nu a putut fi verificată</source>
        <translation>The Bluetooth connection could not be verified</translation>
    </message>
    <message>
        <source>Asociere Bluetooth finalizată</source>
        <translation>Bluetooth pairing complete</translation>
    </message>
    <message>
        <source>Imprimantă selectată</source>
        <translation>Printer selected</translation>
    </message>
    <message>
        <source>Tallomer citește starea imprimantei. Vei continua automat după confirmarea conexiunii.</source>
        <translation>Tallomer is reading the printer status. You will continue automatically once the connection is confirmed.</translation>
    </message>
    <message>
        <source>Imprimanta a fost asociată și serviciul Bluetooth a fost identificat. Poți continua cu butonul Înainte.</source>
        <translation>The printer was paired and its Bluetooth service was identified. You can continue with the Next button.</translation>
    </message>
    <message>
        <source>Tallomer pregătește imprimanta selectată pentru conectare.</source>
        <translation>Tallomer is preparing the selected printer for connection.</translation>
    </message>
    <message>
        <source>Se caută imprimante Datecs din apropiere…</source>
        <translation>Searching for nearby Datecs printers…</translation>
    </message>
    <message>
        <source>Nicio imprimantă nu corespunde căutării.</source>
        <translation>No printer matches the search.</translation>
    </message>
    <message>
        <source>Nu a fost găsită nicio imprimantă Bluetooth.</source>
        <translation>No Bluetooth printer was found.</translation>
    </message>
    <message>
        <source>Șterge căutarea</source>
        <translation>Clear search</translation>
    </message>
    <message>
        <source>Caută din nou</source>
        <translation>Search again</translation>
    </message>
</context>
<context>
    <name>FPCommunicationStatus</name>
    <message>
        <source>Bon fiscal deschis.</source>
        <translation>Fiscal receipt open.</translation>
    </message>
    <message>
        <source>Bon nefiscal deschis.</source>
        <translation>Non-fiscal receipt open.</translation>
    </message>
    <message>
        <source>Numarul de secventa Datecs nu a putut fi rezervat in siguranta.</source>
        <translation>The Datecs sequence number could not be reserved safely.</translation>
    </message>
    <message>
        <source>Cod eroare necunoscut: %1</source>
        <translation>Unknown error code: %1</translation>
    </message>
    <message>
        <source>Raspunsul depaseste lungimea maxima a unui cadru Datecs.</source>
        <translation>The reply exceeds the maximum length of a Datecs frame.</translation>
    </message>
    <message>
        <source>Data de inceput trebuie sa fie mai mica decat cea de sfarsit</source>
        <translation>The start date must be earlier than the end date</translation>
    </message>
    <message>
        <source>Valoarea adaugarii sau retragerii trebuie sa fie diferita de zero!</source>
        <translation>The amount added or withdrawn must not be zero!</translation>
    </message>
    <message>
        <source>Valoarea adaugarii sau retragerii trebuie sa fie mai mica decat 5000!</source>
        <translation>The amount added or withdrawn must be less than 5000!</translation>
    </message>
    <message>
        <source>Raspuns comanda CURRENT_FISCAL invalid.</source>
        <translation>Invalid CURRENT_FISCAL command reply.</translation>
    </message>
    <message>
        <source>Raspuns Datecs malformat pentru cotele TVA.</source>
        <translation>Malformed Datecs reply for the VAT rates.</translation>
    </message>
    <message>
        <source>Raspuns Datecs malformat pentru raportul fiscal.</source>
        <translation>Malformed Datecs reply for the fiscal report.</translation>
    </message>
    <message>
        <source>Raspuns Datecs malformat pentru informatiile de diagnostic.</source>
        <translation>Malformed Datecs reply for the diagnostic information.</translation>
    </message>
    <message>
        <source>Parametru Datecs malformat pentru incarcare logo.</source>
        <translation>Malformed Datecs parameter for the logo upload.</translation>
    </message>
    <message>
        <source>Suma de control a logo-ului nu corespunde: imprimanta raporteaza %1, driverul a trimis %2.</source>
        <translation>The logo checksum does not match: the printer reports %1, the driver sent %2.</translation>
    </message>
    <message>
        <source>Raspuns Datecs malformat pentru metoda de plata.</source>
        <translation>Malformed Datecs reply for the payment method.</translation>
    </message>
    <message>
        <source>Verificați numărul Z pe imprimantă înainte de a trimite alt raport Z; comanda nu va fi reluată automat.</source>
        <translation>Check the Z number on the printer before sending another Z report; the command will not be repeated automatically.</translation>
    </message>
    <message>
        <source>Eroare de comunicatie.(NAK)</source>
        <translation>Communication error.(NAK)</translation>
    </message>
    <message>
        <source>Eroare de comunicatie.(SER)</source>
        <translation>Communication error.(SER)</translation>
    </message>
    <message>
        <source>Raspuns Datecs malformat.</source>
        <translation>Malformed Datecs reply.</translation>
    </message>
    <message>
        <source>Raspuns Datecs malformat: %1</source>
        <translation>Malformed Datecs reply: %1</translation>
    </message>
    <message>
        <source>Eroare de comunicație. Nu am primit niciun răspuns de la imprimantă.</source>
        <translation>Communication error. No reply was received from the printer.</translation>
    </message>
    <message>
        <source>%1 Verificați pe imprimanta Datecs că interfața pentru conexiunea cu PC este setată pe Bluetooth și că imprimanta este în modul «Conexiune cu PC».</source>
        <translation>%1 Check on the Datecs printer that the PC connection interface is set to Bluetooth and that the printer is in «PC connection» mode.</translation>
    </message>
    <message>
        <source>Recuperarea bonului intrerupt nu a putut fi finalizata in siguranta.</source>
        <translation>The recovery of the interrupted receipt could not be completed safely.</translation>
    </message>
    <message>
        <source>Verificati bonul la imprimanta. Nu retrimiteti bonul integral: unele comenzi pot fi deja executate.</source>
        <translation>Check the receipt at the printer. Do not send the whole receipt again: some commands may already have been carried out.</translation>
    </message>
    <message>
        <source>Rezultatul raportului Z este incert. Verificați raportul tipărit și numărul Z pe imprimantă înainte de orice comandă nouă. Tallomer nu retrimite automat raportul.</source>
        <translation>The result of the Z report is uncertain. Check the printed report and the Z number on the printer before any new command. Tallomer does not send the report again automatically.</translation>
    </message>
    <message>
        <source>Citirea metodelor de plată Datecs este incompletă (indexuri lipsă: %1). Reîncercați citirea; configurația existentă nu a fost schimbată.</source>
        <translation>The Datecs payment methods were read incompletely (missing indexes: %1). Read them again; the existing configuration was not changed.</translation>
    </message>
    <message>
        <source>Eroare de sintaxă comandă.</source>
        <translation>Command syntax error.</translation>
    </message>
    <message>
        <source>Comandă necunoscută.</source>
        <translation>Unknown command.</translation>
    </message>
    <message>
        <source>Ceasul trebuie setat.</source>
        <translation>The clock must be set.</translation>
    </message>
    <message>
        <source>Lipsă afișaj client(SW2_OFF).</source>
        <translation>Customer display missing(SW2_OFF).</translation>
    </message>
    <message>
        <source>Eroare la mecanismul de printare.</source>
        <translation>Print mechanism error.</translation>
    </message>
    <message>
        <source>Eroare generală</source>
        <translation>General error</translation>
    </message>
    <message>
        <source>Capacul imprimantei este deschis</source>
        <translation>The printer cover is open</translation>
    </message>
    <message>
        <source>Eroare de sintaxă comanda (Overflow).</source>
        <translation>Command syntax error (Overflow).</translation>
    </message>
    <message>
        <source>Comanda nu se poate executa in starea actuală.</source>
        <translation>The command cannot be carried out in the current state.</translation>
    </message>
    <message>
        <source>Mai mult de 24 de ore de la primul bon fiscal deschis. Efectuați Z.</source>
        <translation>More than 24 hours since the first fiscal receipt was opened. Run a Z report.</translation>
    </message>
    <message>
        <source>S-a terminat rola.</source>
        <translation>The paper roll has run out.</translation>
    </message>
    <message>
        <source>Rola este pe terminate.</source>
        <translation>The paper roll is running low.</translation>
    </message>
    <message>
        <source>Jurnalul electronic este plin</source>
        <translation>The electronic journal is full</translation>
    </message>
    <message>
        <source>Jurnalul electronic este aproape plin.</source>
        <translation>The electronic journal is almost full.</translation>
    </message>
    <message>
        <source>Eroare memorie fiscală.</source>
        <translation>Fiscal memory error.</translation>
    </message>
    <message>
        <source>Eroare la scrierea în memoria fiscală.</source>
        <translation>Error writing to the fiscal memory.</translation>
    </message>
    <message>
        <source>Sunt mai putin de 60 de inregistrări libere in memoria fiscală.</source>
        <translation>Fewer than 60 free records are left in the fiscal memory.</translation>
    </message>
    <message>
        <source>Memorie fiscală plina.</source>
        <translation>Fiscal memory full.</translation>
    </message>
    <message>
        <source>Memorie fiscală lipsă sau defectă</source>
        <translation>Fiscal memory missing or faulty</translation>
    </message>
    <message>
        <source>Raspuns Datecs malformat: sunt necesari cel putin 6 bytes de status.</source>
        <translation>Malformed Datecs reply: at least 6 status bytes are needed.</translation>
    </message>
    <message>
        <source>Eroare la deschiderea portului serial %1: %2</source>
        <translation>Error opening the serial port %1: %2</translation>
    </message>
    <message>
        <source>Conexiunea Bluetooth nu a putut fi stabilită după %1 încercări.</source>
        <translation>The Bluetooth connection could not be established after %1 attempts.</translation>
    </message>
    <message>
        <source>Adresa Bluetooth Datecs este goală sau invalidă.</source>
        <translation>The Datecs Bluetooth address is empty or invalid.</translation>
    </message>
    <message>
        <source>Conexiunea Bluetooth Datecs a eșuat (cod %1).</source>
        <translation>The Datecs Bluetooth connection failed (code %1).</translation>
    </message>
    <message>
        <source>Conexiunea Bluetooth Datecs a eșuat: %1</source>
        <translation>The Datecs Bluetooth connection failed: %1</translation>
    </message>
    <message>
        <source>Driverul imprimantei fiscale nu mai este disponibil.</source>
        <translation>The fiscal printer driver is no longer available.</translation>
    </message>
    <message>
        <source>Raportul solicitat nu este suportat de Partner 200/600.</source>
        <translation>The requested report is not supported by Partner 200/600.</translation>
    </message>
    <message>
        <source>Raportul fiscal periodic pe interval de date nu este definit de protocolul Partner 200/600 FP V1.0.0.2.</source>
        <translation>The periodic fiscal report for a date interval is not defined by the Partner 200/600 FP V1.0.0.2 protocol.</translation>
    </message>
    <message>
        <source>Valoarea adaugarii sau retragerii trebuie sa fie diferita de zero.</source>
        <translation>The amount added or withdrawn must not be zero.</translation>
    </message>
    <message>
        <source>Valoarea absoluta trebuie sa fie mai mica sau egala cu 5000.</source>
        <translation>The absolute value must be at most 5000.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Functie interzisa</source>
        <translation>Function forbidden</translation>
    </message>
    <message>
        <source>Lipsa operator</source>
        <translation>No operator</translation>
    </message>
    <message>
        <source>Cantitate eronata</source>
        <translation>Wrong quantity</translation>
    </message>
    <message>
        <source>Interzis</source>
        <translation>Forbidden</translation>
    </message>
    <message>
        <source>Eroare pret introdus</source>
        <translation>Error in the price entered</translation>
    </message>
    <message>
        <source>Interzis apasarea tastei total</source>
        <translation>Pressing the total key is forbidden</translation>
    </message>
    <message>
        <source>Interzis apasarea tastei credit</source>
        <translation>Pressing the credit key is forbidden</translation>
    </message>
    <message>
        <source>Interzis apasarea tastei cec</source>
        <translation>Pressing the cheque key is forbidden</translation>
    </message>
    <message>
        <source>Eroare programare data</source>
        <translation>Date programming error</translation>
    </message>
    <message>
        <source>Eroare codbare interzis</source>
        <translation>Barcode error, forbidden</translation>
    </message>
    <message>
        <source>Maxim 120 articole pe bon</source>
        <translation>At most 120 items per receipt</translation>
    </message>
    <message>
        <source>PLU inexistent</source>
        <translation>PLU does not exist</translation>
    </message>
    <message>
        <source>Parola eronata</source>
        <translation>Wrong password</translation>
    </message>
    <message>
        <source>Eroare introducere</source>
        <translation>Entry error</translation>
    </message>
    <message>
        <source>ECR in vanzari</source>
        <translation>ECR in sales mode</translation>
    </message>
    <message>
        <source>Depasire numerar in sertar</source>
        <translation>Cash in drawer exceeded</translation>
    </message>
    <message>
        <source>Depasire suma R/A</source>
        <translation>R/A amount exceeded</translation>
    </message>
    <message>
        <source>Depasire suma P/O</source>
        <translation>P/O amount exceeded</translation>
    </message>
    <message>
        <source>Pret invalid</source>
        <translation>Invalid price</translation>
    </message>
    <message>
        <source>Eroare pret</source>
        <translation>Price error</translation>
    </message>
    <message>
        <source>Fiscal ID trebuie sa fie 2 caractere</source>
        <translation>The fiscal ID must be 2 characters</translation>
    </message>
    <message>
        <source>Lipsa numar fiscal</source>
        <translation>No fiscal number</translation>
    </message>
    <message>
        <source>Eroare scriere in memoria fiscala</source>
        <translation>Error writing to the fiscal memory</translation>
    </message>
    <message>
        <source>TVA invalid</source>
        <translation>Invalid VAT</translation>
    </message>
    <message>
        <source>Departamentul nu exista</source>
        <translation>The department does not exist</translation>
    </message>
    <message>
        <source>Limita de 30 modificari a fost depasita</source>
        <translation>The limit of 30 changes was exceeded</translation>
    </message>
    <message>
        <source>Memorie fiscala plina</source>
        <translation>Fiscal memory full</translation>
    </message>
    <message>
        <source>Memoria fiscala a fost inlocuita</source>
        <translation>The fiscal memory was replaced</translation>
    </message>
    <message>
        <source>Memorie fiscala aproape plina</source>
        <translation>Fiscal memory almost full</translation>
    </message>
    <message>
        <source>Depasire limita vanzare</source>
        <translation>Sale limit exceeded</translation>
    </message>
    <message>
        <source>Au fost 15 schimbari</source>
        <translation>There were 15 changes</translation>
    </message>
    <message>
        <source>Numerar in sertar insuficient</source>
        <translation>Not enough cash in the drawer</translation>
    </message>
    <message>
        <source>Eroare data</source>
        <translation>Date error</translation>
    </message>
    <message>
        <source>Memorie fiscala deconectata</source>
        <translation>Fiscal memory disconnected</translation>
    </message>
    <message>
        <source>Depasire limita bon</source>
        <translation>Receipt limit exceeded</translation>
    </message>
    <message>
        <source>Depasire limita pret</source>
        <translation>Price limit exceeded</translation>
    </message>
    <message>
        <source>Obtine raport</source>
        <translation>Get a report</translation>
    </message>
    <message>
        <source>Cod de bare existent</source>
        <translation>Barcode already exists</translation>
    </message>
    <message>
        <source>Eroare secventa taste</source>
        <translation>Key sequence error</translation>
    </message>
    <message>
        <source>Obtineti raport Z</source>
        <translation>Run a Z report</translation>
    </message>
    <message>
        <source>Chitanta nu a fost gasita</source>
        <translation>The receipt was not found</translation>
    </message>
    <message>
        <source>Ultimul raport Z trimis la server</source>
        <translation>Last Z report sent to the server</translation>
    </message>
    <message>
        <source>Returul nu este permis</source>
        <translation>Returns are not allowed</translation>
    </message>
    <message>
        <source>Serial number nu este programat</source>
        <translation>The serial number is not programmed</translation>
    </message>
    <message>
        <source>Matricea nu este programata</source>
        <translation>The matrix is not programmed</translation>
    </message>
    <message>
        <source>Depasire termen revizie</source>
        <translation>Service date passed</translation>
    </message>
    <message>
        <source>Valoarea zilnica maxima este depasita. Efectuati raport Z</source>
        <translation>The maximum daily value is exceeded. Run a Z report</translation>
    </message>
    <message>
        <source>Depasire suma admisa</source>
        <translation>Allowed amount exceeded</translation>
    </message>
    <message>
        <source>Casa nefiscala</source>
        <translation>Non-fiscal register</translation>
    </message>
    <message>
        <source>Imprimanta blocata</source>
        <translation>Printer blocked</translation>
    </message>
    <message>
        <source>Baterie descarcata</source>
        <translation>Battery discharged</translation>
    </message>
    <message>
        <source>Eroare initializare modul GPRS</source>
        <translation>GPRS module initialisation error</translation>
    </message>
    <message>
        <source>Eroare conectare GSM</source>
        <translation>GSM connection error</translation>
    </message>
    <message>
        <source>Eroare conectare server NVT</source>
        <translation>NVT server connection error</translation>
    </message>
    <message>
        <source>Eroare get realTime GSM</source>
        <translation>GSM real-time read error</translation>
    </message>
    <message>
        <source>Eorare initializare TP</source>
        <translation>TP initialisation error</translation>
    </message>
    <message>
        <source>Numarul raportului zilnic nu a putut fi sters</source>
        <translation>The daily report number could not be cleared</translation>
    </message>
    <message>
        <source>Raportul PLU nu a putut fi sters</source>
        <translation>The PLU report could not be cleared</translation>
    </message>
    <message>
        <source>Raportul PLUTERM nu a putut fi sters</source>
        <translation>The PLUTERM report could not be cleared</translation>
    </message>
    <message>
        <source>Raportul pe departamente nu a putut fi sters</source>
        <translation>The department report could not be cleared</translation>
    </message>
    <message>
        <source>Numele exista</source>
        <translation>The name exists</translation>
    </message>
    <message>
        <source>Limita raportare depasita</source>
        <translation>Reporting limit exceeded</translation>
    </message>
    <message>
        <source>Cip memorie defect</source>
        <translation>Faulty memory chip</translation>
    </message>
    <message>
        <source>Eroare memorie sistem</source>
        <translation>System memory error</translation>
    </message>
    <message>
        <source>Eroare date memorie</source>
        <translation>Memory data error</translation>
    </message>
    <message>
        <source>Memorie de lucru aproape plina</source>
        <translation>Working memory almost full</translation>
    </message>
    <message>
        <source>Memorie de lucru plina</source>
        <translation>Working memory full</translation>
    </message>
    <message>
        <source>Eroare autorizare MO</source>
        <translation>MO authorisation error</translation>
    </message>
    <message>
        <source>SD defect sau lipsa</source>
        <translation>SD card faulty or missing</translation>
    </message>
    <message>
        <source>SD sistem error</source>
        <translation>SD system error</translation>
    </message>
    <message>
        <source>SD database error</source>
        <translation>SD database error</translation>
    </message>
    <message>
        <source>SDCARDINREG.INALTACM</source>
        <translation>SDCARDINREG.INALTACM</translation>
    </message>
    <message>
        <source>JE neinregistrat</source>
        <translation>Electronic journal not registered</translation>
    </message>
    <message>
        <source>SD inregistrat</source>
        <translation>SD card registered</translation>
    </message>
    <message>
        <source>SD inchis</source>
        <translation>SD card closed</translation>
    </message>
    <message>
        <source>SD aproape plin</source>
        <translation>SD card almost full</translation>
    </message>
    <message>
        <source>SD plin</source>
        <translation>SD card full</translation>
    </message>
    <message>
        <source>Lipsa hartie</source>
        <translation>No paper</translation>
    </message>
    <message>
        <source>Afisaj deconectat</source>
        <translation>Display disconnected</translation>
    </message>
    <message>
        <source>Afisaj client deconectat</source>
        <translation>Customer display disconnected</translation>
    </message>
    <message>
        <source>Tastatura deconectata</source>
        <translation>Keyboard disconnected</translation>
    </message>
    <message>
        <source>Imprimanta deconectata</source>
        <translation>Printer disconnected</translation>
    </message>
    <message>
        <source>Eroare reset</source>
        <translation>Reset error</translation>
    </message>
    <message>
        <source>Baterie RAM &lt; 90%</source>
        <translation>RAM battery &lt; 90%</translation>
    </message>
    <message>
        <source>Baterie RAM deconectata</source>
        <translation>RAM battery disconnected</translation>
    </message>
    <message>
        <source>Cap imprimare supraincalzit</source>
        <translation>Print head overheated</translation>
    </message>
    <message>
        <source>Eroare flash</source>
        <translation>Flash error</translation>
    </message>
    <message>
        <source>Eroare RTC</source>
        <translation>RTC error</translation>
    </message>
    <message>
        <source>Eroare MF</source>
        <translation>Fiscal memory error (MF)</translation>
    </message>
    <message>
        <source>Eroare data calendar</source>
        <translation>Calendar date error</translation>
    </message>
    <message>
        <source>SD deconectat</source>
        <translation>SD card disconnected</translation>
    </message>
    <message>
        <source>Capac deschis</source>
        <translation>Cover open</translation>
    </message>
    <message>
        <source>Eroare Partner necunoscuta (cod %1).</source>
        <translation>Unknown Partner error (code %1).</translation>
    </message>
    <message>
        <source>Adresa imprimantei Partner este goala sau contine spatii ori caractere de control.</source>
        <translation>The Partner printer&apos;s address is empty or contains spaces or control characters.</translation>
    </message>
    <message>
        <source>Conexiunea Bluetooth nu este implementata pentru Partner 200/600.</source>
        <translation>The Bluetooth connection is not implemented for Partner 200/600.</translation>
    </message>
    <message>
        <source>Trimiterea comenzii catre imprimanta Partner a esuat.</source>
        <translation>Sending the command to the Partner printer failed.</translation>
    </message>
    <message>
        <source>Nu s-a putut realiza conexiunea cu imprimanta Partner.</source>
        <translation>The connection with the Partner printer could not be made.</translation>
    </message>
    <message>
        <source>Comunicarea cu imprimanta Partner a esuat.</source>
        <translation>Communication with the Partner printer failed.</translation>
    </message>
    <message>
        <source>Nu se poate stabili sigur daca ultima comanda a fost executata. Verificati bonul si starea imprimantei inainte de Continua, pentru a evita dublarea comenzii.</source>
        <translation>It cannot be told for sure whether the last command was carried out. Check the receipt and the printer&apos;s state before Continue, so that the command is not repeated.</translation>
    </message>
    <message>
        <source>Imprimanta Partner nu a raspuns in %1 ms.</source>
        <translation>The Partner printer did not answer within %1 ms.</translation>
    </message>
    <message>
        <source>Ruta HTTP Partner nu este definita pentru comanda %1.</source>
        <translation>No Partner HTTP route is defined for command %1.</translation>
    </message>
    <message>
        <source>Conexiunea HTTP Partner s-a inchis inainte de primirea unui raspuns complet.</source>
        <translation>The Partner HTTP connection closed before a complete reply arrived.</translation>
    </message>
    <message>
        <source>Eroare HTTP Partner: %1</source>
        <translation>Partner HTTP error: %1</translation>
    </message>
    <message>
        <source>Raspunsul imprimantei Partner depaseste %1 octeti.</source>
        <translation>The Partner printer&apos;s reply exceeds %1 bytes.</translation>
    </message>
    <message>
        <source>Eroare HTTP Partner (status %1)</source>
        <translation>Partner HTTP error (status %1)</translation>
    </message>
    <message>
        <source>Raspunsul HTTP Partner nu contine un cod de stare valid.</source>
        <translation>The Partner HTTP reply has no valid status code.</translation>
    </message>
    <message>
        <source>Corpul chunked al raspunsului HTTP Partner este incomplet.</source>
        <translation>The chunked body of the Partner HTTP reply is incomplete.</translation>
    </message>
    <message>
        <source>Corpul raspunsului HTTP Partner este incomplet.</source>
        <translation>The body of the Partner HTTP reply is incomplete.</translation>
    </message>
    <message>
        <source>Raspunsul JSON nu este un obiect.</source>
        <translation>The JSON reply is not an object.</translation>
    </message>
    <message>
        <source>Raspunsul protocolului este prea scurt.</source>
        <translation>The protocol reply is too short.</translation>
    </message>
    <message>
        <source>Lipseste terminatorul SLIP din raspuns.</source>
        <translation>The SLIP terminator is missing from the reply.</translation>
    </message>
    <message>
        <source>Secventa de escapare SLIP este invalida.</source>
        <translation>The SLIP escape sequence is invalid.</translation>
    </message>
    <message>
        <source>Numarul de secventa din raspuns este diferit.</source>
        <translation>The sequence number in the reply is different.</translation>
    </message>
    <message>
        <source>Comanda din raspuns este diferita.</source>
        <translation>The command in the reply is different.</translation>
    </message>
    <message>
        <source>Suma de control a raspunsului este invalida.</source>
        <translation>The reply&apos;s checksum is invalid.</translation>
    </message>
    <message>
        <source>Raspuns JSON Partner invalid: %1. Continut: %2</source>
        <translation>Invalid Partner JSON reply: %1. Content: %2</translation>
    </message>
    <message>
        <source>Casa Partner raporteaza fisMode=0 si nu are identificatori fiscali programati. Comenzile pot functiona in regim de test, dar documentele tiparite nu trebuie considerate fiscale pana la confirmarea fiscalizarii.</source>
        <translation>The Partner register reports fisMode=0 and has no fiscal identifiers programmed. Commands may work in test mode, but the printed documents must not be taken as fiscal until the fiscalisation is confirmed.</translation>
    </message>
    <message>
        <source>Partner nu a confirmat inchiderea bonului: plata finala a fost trimisa, dar raspunsul nu contine numarul bonului. Verificati pe aparat suma ramasa si documentul tiparit. Nu trimiteti un bon nou si nu retransmiteti plata fara verificare.</source>
        <translation>Partner did not confirm that the receipt was closed: the final payment was sent, but the reply holds no receipt number. Check the remaining amount and the printed document on the device. Do not send a new receipt and do not send the payment again without checking.</translation>
    </message>
    <message>
        <source>Schimbati rola de hartie si verificati bonul: Partner poate continua singur tiparirea. Tallomer nu va retransmite automat comanda cu rezultat incert, pentru a evita dublarea.</source>
        <translation>Change the paper roll and check the receipt: Partner may go on printing by itself. Tallomer will not send the command with an uncertain result again automatically, so that nothing is doubled.</translation>
    </message>
    <message>
        <source>Scrierea pe portul serial Partner a esuat.</source>
        <translation>Writing to the Partner serial port failed.</translation>
    </message>
    <message>
        <source>Conexiunea seriala Partner s-a inchis: %1</source>
        <translation>The Partner serial connection closed: %1</translation>
    </message>
    <message>
        <source>Nu s-a putut initializa libraria USB HID.</source>
        <translation>The USB HID library could not be initialised.</translation>
    </message>
    <message>
        <source>Exista %1 dispozitive USB HID cu aceleasi identificatoare. Selectati dispozitivul USB al imprimantei Partner.</source>
        <translation>There are %1 USB HID devices with the same identifiers. Select the USB device of the Partner printer.</translation>
    </message>
    <message>
        <source>Nu s-a putut deschide imprimanta Partner prin USB HID. Verificati conexiunea sau selectati din nou dispozitivul USB.</source>
        <translation>The Partner printer could not be opened through USB HID. Check the connection or select the USB device again.</translation>
    </message>
    <message>
        <source>Citirea USB HID Partner a esuat.</source>
        <translation>Reading from the Partner USB HID device failed.</translation>
    </message>
    <message>
        <source>Citirea USB HID Partner a esuat: %1</source>
        <translation>Reading from the Partner USB HID device failed: %1</translation>
    </message>
    <message>
        <source>Scrierea USB HID Partner a esuat (%1 din %2 octeti).</source>
        <translation>Writing to the Partner USB HID device failed (%1 of %2 bytes).</translation>
    </message>
    <message>
        <source>Scrierea USB HID Partner a esuat: %1</source>
        <translation>Writing to the Partner USB HID device failed: %1</translation>
    </message>
    <message>
        <source>Imprimanta Partner nu a raspuns prin USB HID in %1 ms.</source>
        <translation>The Partner printer did not answer through USB HID within %1 ms.</translation>
    </message>
    <message>
        <source>Pachetul USB HID Partner este prea scurt.</source>
        <translation>The Partner USB HID packet is too short.</translation>
    </message>
    <message>
        <source>Lungimea pachetului USB HID Partner este invalida.</source>
        <translation>The length of the Partner USB HID packet is invalid.</translation>
    </message>
    <message>
        <source>Rezultatul bonului fiscal este incert. Verificați pe imprimantă dacă bonul a fost închis (citirea stării arată dacă un bon este deschis) înainte de a trimite bonul din nou întreg. Tallomer nu retrimite automat bonul.</source>
        <translation>The result of the fiscal receipt is uncertain. Check on the printer whether the receipt was closed (the status reading shows whether a receipt is open) before sending the whole receipt again. Tallomer does not send the receipt again automatically.</translation>
    </message>
    <message>
        <source>Comanda intrerupta nu a fost retrimisa, deoarece nu se stie daca imprimanta a executat-o. Verificati bonul si starea imprimantei inainte de a trimite din nou bonul intreg.</source>
        <translation>The interrupted command was not sent again, because it is not known whether the printer carried it out. Check the receipt and the printer&apos;s state before sending the whole receipt again.</translation>
    </message>
    <message>
        <source>Continuarea a lasat deoparte o comanda al carei rezultat nu se cunoaste. Verificati pe imprimanta daca a fost executata inainte de a o trimite din nou.</source>
        <translation>Continuing left out a command whose result is not known. Check on the printer whether it was carried out before sending it again.</translation>
    </message>
    <message>
        <source>Raportul nu este suportat</source>
        <translation>The report is not supported</translation>
    </message>
    <message>
        <source>Protocolul Tremol vending nu defineste tiparirea raportului fiscal pe interval. Operatia nu a fost trimisa imprimantei.</source>
        <translation>The Tremol vending protocol does not define printing the fiscal report for an interval. The operation was not sent to the printer.</translation>
    </message>
    <message>
        <source>Codul operatorului trebuie sa fie in intervalul 1 - 20.</source>
        <translation>The operator code must be between 1 and 20.</translation>
    </message>
    <message>
        <source>Parola operatorului trebuie sa fie in intervalul 0000 - 9999.</source>
        <translation>The operator password must be between 0000 and 9999.</translation>
    </message>
    <message>
        <source>Valoarea adaugarii sau retragerii depaseste cele 10 caractere acceptate de imprimanta Tremol.</source>
        <translation>The amount added or withdrawn exceeds the 10 characters the Tremol printer accepts.</translation>
    </message>
    <message>
        <source>Modelul Tremol %1 nu suporta tiparirea codurilor de bare prin comanda CB. Codul de bare nu a fost trimis imprimantei.</source>
        <translation>The Tremol model %1 does not support printing barcodes with the CB command. The barcode was not sent to the printer.</translation>
    </message>
    <message>
        <source>Nu s-a putut identifica modelul Tremol. Tiparirea codurilor de bare a fost oprita pentru a evita raportarea falsa a operatiei ca reusita.</source>
        <translation>The Tremol model could not be identified. Printing barcodes was stopped, so that the operation is not falsely reported as successful.</translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Overflow</translation>
    </message>
    <message>
        <source>Eroare ceas sau data si ora incorecta</source>
        <translation>Clock error or wrong date and time</translation>
    </message>
    <message>
        <source>Bon fiscal deschis</source>
        <translation>Fiscal receipt open</translation>
    </message>
    <message>
        <source>Rest de plata</source>
        <translation>Amount left to pay</translation>
    </message>
    <message>
        <source>Bon nefiscal deschis</source>
        <translation>Non-fiscal receipt open</translation>
    </message>
    <message>
        <source>Plata inregistrata. Bonul nu a fost inchis</source>
        <translation>Payment recorded. The receipt was not closed</translation>
    </message>
    <message>
        <source>Eroare memorie fiscala</source>
        <translation>Fiscal memory error</translation>
    </message>
    <message>
        <source>Parola incorecta</source>
        <translation>Wrong password</translation>
    </message>
    <message>
        <source>Lipsa afisor extern</source>
        <translation>No external display</translation>
    </message>
    <message>
        <source>Supraincalzire cap de printare</source>
        <translation>Print head overheating</translation>
    </message>
    <message>
        <source>Intrerupere curent in timpul bonului fiscal</source>
        <translation>Power cut during the fiscal receipt</translation>
    </message>
    <message>
        <source>Overflow EJ</source>
        <translation>Electronic journal overflow</translation>
    </message>
    <message>
        <source>Conditii induficiente</source>
        <translation>Insufficient conditions</translation>
    </message>
    <message>
        <source>Lipsa certificate</source>
        <translation>No certificates</translation>
    </message>
    <message>
        <source>Eroare necunoscuta</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Comanda invalida</source>
        <translation>Invalid command</translation>
    </message>
    <message>
        <source>Comanda ilegala</source>
        <translation>Illegal command</translation>
    </message>
    <message>
        <source>Raportul zilnic Z nu este 0</source>
        <translation>The daily Z report is not 0</translation>
    </message>
    <message>
        <source>Eroare de sintaxa</source>
        <translation>Syntax error</translation>
    </message>
    <message>
        <source>Overflow inputs</source>
        <translation>Overflow inputs</translation>
    </message>
    <message>
        <source>Zero inputs</source>
        <translation>Zero inputs</translation>
    </message>
    <message>
        <source>Tranzactie invalida pentru corectie</source>
        <translation>Invalid transaction for a correction</translation>
    </message>
    <message>
        <source>Valoare insuficienta</source>
        <translation>Insufficient value</translation>
    </message>
    <message>
        <source>Nefolosit</source>
        <translation>Unused</translation>
    </message>
    <message>
        <source>Acces interzis</source>
        <translation>Access forbidden</translation>
    </message>
    <message>
        <source>Imprimanta Tremol a respins cadrul de comunicatie (NAK sau raspuns invalid).</source>
        <translation>The Tremol printer refused the communication frame (NAK or invalid reply).</translation>
    </message>
    <message>
        <source>Imprimanta Tremol a ramas ocupata si nu a devenit disponibila in timpul alocat.</source>
        <translation>The Tremol printer stayed busy and did not become available in the allotted time.</translation>
    </message>
    <message>
        <source>Imprimanta Tremol nu mai are hartie. Inlocuiti rola si reluati operatia.</source>
        <translation>The Tremol printer has run out of paper. Replace the roll and repeat the operation.</translation>
    </message>
    <message>
        <source>Capul termic al imprimantei Tremol este supraincalzit. Asteptati racirea imprimantei si reluati operatia.</source>
        <translation>The thermal head of the Tremol printer is overheated. Wait for the printer to cool down and repeat the operation.</translation>
    </message>
    <message>
        <source>Afisajul extern al imprimantei Tremol lipseste sau nu comunica.</source>
        <translation>The external display of the Tremol printer is missing or does not communicate.</translation>
    </message>
    <message>
        <source>Imprimanta Tremol este folosita de o alta conexiune LAN/WiFi.</source>
        <translation>The Tremol printer is in use by another LAN/WiFi connection.</translation>
    </message>
    <message>
        <source>Parola conexiunii LAN/WiFi pentru imprimanta Tremol este incorecta.</source>
        <translation>The LAN/WiFi connection password for the Tremol printer is wrong.</translation>
    </message>
    <message>
        <source>Eroare de comunicatie. Imprimanta Tremol nu a raspuns in timpul alocat.</source>
        <translation>Communication error. The Tremol printer did not answer in the allotted time.</translation>
    </message>
    <message>
        <source>Memoria fiscala READONLY.</source>
        <translation>Fiscal memory READONLY.</translation>
    </message>
    <message>
        <source>Cadere tensiune in timpul bonului fiscal.</source>
        <translation>Power failure during the fiscal receipt.</translation>
    </message>
    <message>
        <source>Ceasul nu este setat</source>
        <translation>The clock is not set</translation>
    </message>
    <message>
        <source>Data nu este corecta</source>
        <translation>The date is not correct</translation>
    </message>
    <message>
        <source>Memoria RAM a fost resetata</source>
        <translation>The RAM was reset</translation>
    </message>
    <message>
        <source>Eroare fizica data</source>
        <translation>Physical data error</translation>
    </message>
    <message>
        <source>Inregistrare rapoarte peste limita</source>
        <translation>Report records over the limit</translation>
    </message>
    <message>
        <source>Jurnal electronic aproape plin</source>
        <translation>Electronic journal almost full</translation>
    </message>
    <message>
        <source>Jurnal electronic plin</source>
        <translation>Electronic journal full</translation>
    </message>
    <message>
        <source>Lipsa memorie fiscala</source>
        <translation>No fiscal memory</translation>
    </message>
    <message>
        <source>Service jumper</source>
        <translation>Service jumper</translation>
    </message>
    <message>
        <source>No Sec. IC</source>
        <translation>No Sec. IC</translation>
    </message>
    <message>
        <source>No certificates</source>
        <translation>No certificates</translation>
    </message>
    <message>
        <source>No SD Card response</source>
        <translation>No SD Card response</translation>
    </message>
    <message>
        <source>Wrong SD Card</source>
        <translation>Wrong SD Card</translation>
    </message>
    <message>
        <source>Raspunsul detaliat de status Tremol este incomplet.</source>
        <translation>The detailed Tremol status reply is incomplete.</translation>
    </message>
    <message>
        <source>Eroare HTTP Partner (status %1). Raspuns: %2</source>
        <translation>Partner HTTP error (status %1). Reply: %2</translation>
    </message>
    <message>
        <source>Nu exista nicio comanda %1 care poate fi continuata.</source>
        <translation>There is no %1 command that can be continued.</translation>
    </message>
    <message>
        <source>Continuarea a lasat deoparte o comanda al carei rezultat nu se cunoaste, deci bonul poate fi incomplet sau inca deschis. Verificati bonul pe imprimanta inainte de a trimite alte comenzi.</source>
        <translation>Continuing left out a command whose result is unknown, so the receipt may be incomplete or still open. Check the receipt on the printer before sending other commands.</translation>
    </message>
    <message>
        <source>Continuarea automata nu este sigura dupa lipsa hartiei la Partner: aparatul poate relua singur tiparirea. Verificati bonul si starea imprimantei, apoi reemitenti numai operatiile confirmate ca neexecutate.</source>
        <translation>Continuing automatically is not safe after the Partner printer ran out of paper: the device may resume printing by itself. Check the receipt and the printer's state, then send again only the operations confirmed as not carried out.</translation>
    </message>
    <message>
        <source>Bonul fiscal a ramas deschis pe imprimanta dupa continuare, fara comanda al carei rezultat nu se cunoaste. Verificati bonul pe imprimanta inainte de orice alta comanda.</source>
        <translation>The fiscal receipt stayed open on the printer after continuing, without the command whose result is unknown. Check the receipt on the printer before any other command.</translation>
    </message>
    <message>
        <source>Continuarea a lasat deoparte o comanda al carei rezultat nu se cunoaste, deci bonul poate fi incomplet. Verificati bonul pe imprimanta inainte de a trimite alte comenzi.</source>
        <translation>Continuing left out a command whose result is unknown, so the receipt may be incomplete. Check the receipt on the printer before sending other commands.</translation>
    </message>
</context>
<context>
    <name>FileFormatDocs</name>
    <message>
        <source>Ajutor fișiere · %1</source>
        <translation>File help · %1</translation>
    </message>
    <message>
        <source>Exemplul a fost adăugat în coada imprimantei…</source>
        <translation>The example was added to the printer queue…</translation>
    </message>
    <message>
        <source>Erori:</source>
        <translation>Errors:</translation>
    </message>
    <message>
        <source>Avertizări:</source>
        <translation>Warnings:</translation>
    </message>
    <message>
        <source>Informații:</source>
        <translation>Information:</translation>
    </message>
    <message>
        <source>Operația s-a încheiat fără mesaje suplimentare.</source>
        <translation>The operation ended with no further messages.</translation>
    </message>
    <message>
        <source>Exemple pentru formatul %1</source>
        <translation>Examples for the %1 format</translation>
    </message>
    <message>
        <source>Imprimantă: %1 · ID: %2</source>
        <translation>Printer: %1 · ID: %2</translation>
    </message>
    <message>
        <source>Categorie teste</source>
        <translation>Test category</translation>
    </message>
    <message>
        <source>Exemplu de test</source>
        <translation>Test example</translation>
    </message>
    <message>
        <source>%1 teste</source>
        <translation>%1 tests</translation>
    </message>
    <message>
        <source>Conținut exemplu</source>
        <translation>Example content</translation>
    </message>
    <message>
        <source>Nu există exemple pentru formatul selectat.</source>
        <translation>There are no examples for the selected format.</translation>
    </message>
    <message>
        <source>Test pe imprimantă</source>
        <translation>Test on the printer</translation>
    </message>
    <message>
        <source>Atenție: testul execută operația reală din fișier pe imprimanta %1. Verifică exemplul înainte de trimitere.</source>
        <translation>Warning: the test runs the file&apos;s real operation on printer %1. Check the example before sending it.</translation>
    </message>
    <message>
        <source>Valorile TVA și ale metodelor de plată sunt adaptate automat la imprimantă. Operațiile nesuportate de model sunt înlocuite cu o explicație tipărită, fără a invalida testul.</source>
        <translation>VAT and payment method values are adapted to the printer automatically. Operations the model does not support are replaced by a printed explanation, without failing the test.</translation>
    </message>
    <message>
        <source>Test în desfășurare…</source>
        <translation>Test in progress…</translation>
    </message>
    <message>
        <source>Rulează exemplul selectat</source>
        <translation>Run the selected example</translation>
    </message>
    <message>
        <source>Adaugă testul în coada acestei imprimante</source>
        <translation>Add the test to this printer&apos;s queue</translation>
    </message>
    <message>
        <source>Activează modul Fișiere din Setările driverului</source>
        <translation>Turn on Files mode in the Driver settings</translation>
    </message>
    <message>
        <source>Rezultat test</source>
        <translation>Test result</translation>
    </message>
    <message>
        <source>Rezultatul testului va apărea aici.</source>
        <translation>The test result will appear here.</translation>
    </message>
    <message>
        <source>Cum se scrie o comandă: scrieți fișierul dintr-o dată și închideți-l, sau scrieți-l sub alt nume (de exemplu comanda.tmp) și redenumiți-l apoi în Bonuri Noi cu numele lui final. Un fișier pe care programul care îl scrie îl ține încă deschis nu este tipărit până nu este închis.</source>
        <translation>How to write an order: write the file in one go and close it, or write it under another name (for example order.tmp) and then rename it in Bonuri Noi to its final name. A file that the program writing it still holds open is not printed until it is closed.</translation>
    </message>
</context>
<context>
    <name>FoldersSettings</name>
    <message>
        <source>Setări foldere</source>
        <translation>Folder settings</translation>
    </message>
    <message>
        <source>Director primar:</source>
        <translation>Main folder:</translation>
    </message>
    <message>
        <source>Alege directorul principal</source>
        <translation>Choose the main folder</translation>
    </message>
    <message>
        <source>Alegeți directorul principal</source>
        <translation>Choose the main folder</translation>
    </message>
    <message>
        <source>Director creare bonuri:</source>
        <translation>New receipts folder:</translation>
    </message>
    <message>
        <source>Alege directorul pentru crearea bonurilor</source>
        <translation>Choose the folder for creating receipts</translation>
    </message>
    <message>
        <source>Alegeți directorul pentru crearea bonurilor</source>
        <translation>Choose the folder for creating receipts</translation>
    </message>
    <message>
        <source>Director bonuri emise:</source>
        <translation>Issued receipts folder:</translation>
    </message>
    <message>
        <source>Alege directorul pentru bonurile emise</source>
        <translation>Choose the folder for issued receipts</translation>
    </message>
    <message>
        <source>Alegeți directorul pentru mutarea bonurilor emise</source>
        <translation>Choose the folder for moving issued receipts</translation>
    </message>
    <message>
        <source>Director bonuri eronate:</source>
        <translation>Erroneous receipts folder:</translation>
    </message>
    <message>
        <source>Alege directorul pentru bonurile eronate</source>
        <translation>Choose the folder for erroneous receipts</translation>
    </message>
    <message>
        <source>Alegeți directorul pentru mutarea bonurilor eronate</source>
        <translation>Choose the folder for moving erroneous receipts</translation>
    </message>
    <message>
        <source>Director ANAF:</source>
        <translation>ANAF folder:</translation>
    </message>
    <message>
        <source>Alege directorul ANAF</source>
        <translation>Choose the ANAF folder</translation>
    </message>
    <message>
        <source>Alegeți directorul pentru descărcarea fișierelor ANAF</source>
        <translation>Choose the folder for downloading ANAF files</translation>
    </message>
    <message>
        <source>Alegeți directorul</source>
        <translation>Choose the folder</translation>
    </message>
    <message>
        <source>Alegeți fișierul</source>
        <translation>Choose the file</translation>
    </message>
    <message>
        <source>Toate fișierele (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>Directoare</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>Fișiere</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Fișier răspuns:</source>
        <translation>Response file:</translation>
    </message>
    <message>
        <source>Alege fișierul de răspuns</source>
        <translation>Choose the response file</translation>
    </message>
    <message>
        <source>Alegeți fișierul de răspuns</source>
        <translation>Choose the response file</translation>
    </message>
    <message>
        <source>Adaugă numele fișierului la începutul mesajelor de eroare</source>
        <translation>Add the file name at the start of error messages</translation>
    </message>
    <message>
        <source>Adaugă data și ora la fișierele mutate</source>
        <translation>Add the date and time to moved files</translation>
    </message>
    <message>
        <source>Scrie erorile in fișier separat</source>
        <translation>Write errors to a separate file</translation>
    </message>
    <message>
        <source>Fișier eroare:</source>
        <translation>Error file:</translation>
    </message>
    <message>
        <source>Alege fișierul de erori</source>
        <translation>Choose the error file</translation>
    </message>
    <message>
        <source>Alegeți fișierul de erori</source>
        <translation>Choose the error file</translation>
    </message>
</context>
<context>
    <name>GeneralSettings</name>
    <message>
        <source>Setări generale</source>
        <translation>General settings</translation>
    </message>
    <message>
        <source>Date imprimantă și format fișiere</source>
        <translation>Printer details and file format</translation>
    </message>
    <message>
        <source>Date imprimantă și opțiuni de tipărire</source>
        <translation>Printer details and printing options</translation>
    </message>
    <message>
        <source>Nume:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Tip fișier:</source>
        <translation>File type:</translation>
    </message>
    <message>
        <source>Număr maxim de caractere:</source>
        <translation>Maximum number of characters:</translation>
    </message>
    <message>
        <source>Verificați documentația pentru numărul maxim de caractere acceptat de modelul imprimantei. O valoare mai mare decât limita suportată va produce o eroare.</source>
        <translation>Check the documentation for the maximum number of characters the printer model accepts. A value above the supported limit will cause an error.</translation>
    </message>
    <message>
        <source>Extensie fișier:</source>
        <translation>File extension:</translation>
    </message>
    <message>
        <source>Separator câmpuri:</source>
        <translation>Field separator:</translation>
    </message>
    <message>
        <source>Opțiuni</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Printează bonurile la pornirea aplicației</source>
        <translation>Print the receipts when the application starts</translation>
    </message>
    <message>
        <source>Împarte textul non-fiscal pe mai multe rânduri</source>
        <translation>Split non-fiscal text over several lines</translation>
    </message>
</context>
<context>
    <name>HttpRequestContext</name>
    <message>
        <source>Cererea HTTP a depasit timpul maxim de asteptare.</source>
        <translation>The HTTP request exceeded the maximum waiting time.</translation>
    </message>
    <message>
        <source>imprimantă nespecificată</source>
        <translation>unspecified printer</translation>
    </message>
    <message>
        <source>Cererea %1 pentru %2 s-a încheiat cu HTTP %3.</source>
        <translation>Request %1 for %2 ended with HTTP %3.</translation>
    </message>
    <message>
        <source>Operatia a fost scoasa din coada si nu a fost trimisa imprimantei.</source>
        <translation>The operation was taken out of the queue and not sent to the printer.</translation>
    </message>
    <message>
        <source>Operatia incepuse: bonul poate fi emis.</source>
        <translation>The operation had started: the receipt may have been issued.</translation>
    </message>
    <message>
        <source>Operatia incepuse pe imprimanta.</source>
        <translation>The operation had started on the printer.</translation>
    </message>
    <message>
        <source>Clientul a inchis conexiunea inainte ca operatia sa inceapa; operatia a fost scoasa din coada si nu a fost trimisa imprimantei.</source>
        <translation>The client closed the connection before the operation started; the operation was taken out of the queue and not sent to the printer.</translation>
    </message>
    <message>
        <source>Cererea %1 pentru %2 a fost abandonată de client înainte de începerea operației; operația a fost scoasă din coadă.</source>
        <translation>Request %1 for %2 was abandoned by its client before the operation started; the operation was taken out of the queue.</translation>
    </message>
    <message>
        <source>Răspunsul nu a ajuns la client.</source>
        <translation>The answer did not reach the client.</translation>
    </message>
</context>
<context>
    <name>HttpTcpServer</name>
    <message>
        <source>Prea multe conexiuni HTTP deschise. Incercati din nou peste cateva secunde.</source>
        <translation>Too many open HTTP connections. Try again in a few seconds.</translation>
    </message>
</context>
<context>
    <name>IntegrationMappingTable</name>
    <message>
        <source>Valoare integrare</source>
        <translation>Integration value</translation>
    </message>
    <message>
        <source>Denumire</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Cod imprimantă</source>
        <translation>Printer code</translation>
    </message>
    <message>
        <source>Stare</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Implicită</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Cod: %1</source>
        <translation>Code: %1</translation>
    </message>
    <message>
        <source>Valoarea trimisă de integrare prin HTTP sau fișier. Nu modifică programarea imprimantei.</source>
        <translation>The value sent by the integration over HTTP or in a file. It does not change the printer&apos;s programming.</translation>
    </message>
    <message>
        <source>Inactivă</source>
        <translation>Inactive</translation>
    </message>
    <message>
        <source>Disponibilă</source>
        <translation>Available</translation>
    </message>
    <message>
        <source>Metodă implicită</source>
        <translation>Default method</translation>
    </message>
    <message>
        <source>Folosește ca metodă implicită</source>
        <translation>Use as the default method</translation>
    </message>
    <message>
        <source>Nu sunt disponibile înregistrări pentru această imprimantă.</source>
        <translation>There are no records for this printer.</translation>
    </message>
</context>
<context>
    <name>IosDriverHelp</name>
    <message>
        <source>Integrare aplicații iPhone</source>
        <translation>iPhone app integration</translation>
    </message>
    <message>
        <source>Cum primește Tallomer comenzile</source>
        <translation>How Tallomer receives commands</translation>
    </message>
    <message>
        <source>Ambele canale folosesc aceleași comenzi JSON și aceeași coadă persistentă; pe iOS nu există un serviciu HTTP permanent în fundal.</source>
        <translation>Both channels use the same JSON commands and the same persistent queue; iOS has no permanent HTTP service in the background.</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>Partajare</source>
        <translation>Sharing</translation>
    </message>
    <message>
        <source>Comenzi rapide / App Intents</source>
        <translation>Shortcuts / App Intents</translation>
    </message>
    <message>
        <source>Partajare iOS</source>
        <translation>iOS sharing</translation>
    </message>
    <message>
        <source>Copiază exemplul</source>
        <translation>Copy the example</translation>
    </message>
    <message>
        <source>Testează JSON</source>
        <translation>Test the JSON</translation>
    </message>
    <message>
        <source>Deschide toate exemplele JSON executabile</source>
        <translation>Open all the runnable JSON examples</translation>
    </message>
    <message>
        <source>Activează mai întâi canalul din setări</source>
        <translation>First turn on the channel in the settings</translation>
    </message>
    <message>
        <source>Reguli pentru tipărire sigură</source>
        <translation>Rules for safe printing</translation>
    </message>
    <message>
        <source>Păstrați clientRequestId la o reîncercare.</source>
        <translation>Keep the clientRequestId when retrying.</translation>
    </message>
    <message>
        <source>„accepted” nu înseamnă „completed”.</source>
        <translation>“accepted” does not mean “completed”.</translation>
    </message>
    <message>
        <source>După „needs_attention” verificați documentul și dispozitivul înainte de altă comandă.</source>
        <translation>After “needs_attention”, check the document and the device before another command.</translation>
    </message>
    <message>
        <source>Testare dintr-o aplicație iPhone separată</source>
        <translation>Testing from a separate iPhone app</translation>
    </message>
    <message>
        <source>Folosiți comenzile rapide „Tallomer Status” și „Tallomer Verifică cererea”. Un raport Z rulează o singură dată pentru fiecare cerere.</source>
        <translation>Use the “Tallomer Status” and “Tallomer Verifică cererea” shortcuts. A Z report runs only once for each request.</translation>
    </message>
    <message>
        <source>1. Trimite comanda Tallomer: %1</source>
        <translation>1. Send the Tallomer command: %1</translation>
    </message>
    <message>
        <source>2. Repetă Verifică cererea cu requestId-ul primit până când starea este %1, %2 sau %3.</source>
        <translation>2. Repeat Check request with the requestId you received until the state is %1, %2 or %3.</translation>
    </message>
</context>
<context>
    <name>MigrationProblemMessageBox</name>
    <message>
        <source>Instalarea veche nu a putut fi preluată</source>
        <translation>The older installation could not be taken over</translation>
    </message>
    <message>
        <source>Tallomer se închide acum; preluarea se reia la următoarea pornire.</source>
        <translation>Tallomer closes now; the takeover is tried again at the next start.</translation>
    </message>
</context>
<context>
    <name>MonetarPopup</name>
    <message>
        <source>Introduceți suma care va fi înregistrată de imprimanta fiscală.</source>
        <translation>Enter the amount the fiscal printer will record.</translation>
    </message>
    <message>
        <source>Valoare (lei)</source>
        <translation>Amount (lei)</translation>
    </message>
    <message>
        <source>Descriere</source>
        <translation>Description</translation>
    </message>
</context>
<context>
    <name>OrvComboBox</name>
    <message>
        <source>Selectează</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Caută...</source>
        <translation>Search...</translation>
    </message>
    <message>
        <source>Șterge căutarea</source>
        <translation>Clear search</translation>
    </message>
    <message>
        <source>Nu există rezultate</source>
        <translation>No results</translation>
    </message>
    <message>
        <source>Selectează o opțiune</source>
        <translation>Select an option</translation>
    </message>
</context>
<context>
    <name>OrvDialog</name>
    <message>
        <source>Confirmă</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Nu</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Da</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Renunță</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ieșire</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Salvează</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>OrvTextContextMenu</name>
    <message>
        <source>Acțiuni text</source>
        <translation>Text actions</translation>
    </message>
    <message>
        <source>Selectează tot</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Copiază</source>
        <translation>Copy</translation>
    </message>
</context>
<context>
    <name>OrvTextField</name>
    <message>
        <source>Șterge conținutul</source>
        <translation>Clear contents</translation>
    </message>
</context>
<context>
    <name>OrvaneBusyIndicator</name>
    <message>
        <source>Se încarcă...</source>
        <translation>Loading...</translation>
    </message>
</context>
<context>
    <name>OrvaneDateTimePickerGrid</name>
    <message>
        <source>Selectează data</source>
        <translation>Select date</translation>
    </message>
    <message>
        <source>Luna anterioară</source>
        <translation>Previous month</translation>
    </message>
    <message>
        <source>Luna următoare</source>
        <translation>Next month</translation>
    </message>
    <message>
        <source>Renunță</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Astăzi</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>Selectează</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>L</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>Ma</source>
        <translation>Tu</translation>
    </message>
    <message>
        <source>Mi</source>
        <translation>We</translation>
    </message>
    <message>
        <source>J</source>
        <translation>Th</translation>
    </message>
    <message>
        <source>V</source>
        <translation>Fr</translation>
    </message>
    <message>
        <source>S</source>
        <translation>Sa</translation>
    </message>
    <message>
        <source>D</source>
        <translation>Su</translation>
    </message>
</context>
<context>
    <name>OrvanePage</name>
    <message>
        <source>Comunicare cu imprimanta…</source>
        <translation>Communicating with the printer…</translation>
    </message>
</context>
<context>
    <name>PaymentMethodsSettings</name>
    <message>
        <source>Metode de plată</source>
        <translation>Payment methods</translation>
    </message>
    <message>
        <source>Completează bonul cu metoda de plată implicită</source>
        <translation>Complete the receipt with the default payment method</translation>
    </message>
    <message>
        <source>Editați valorile folosite de integrare pentru fiecare metodă. Codurile și starea Disponibilă/Inactivă sunt citite din imprimantă și nu se modifică aici.</source>
        <translation>Edit the values the integration uses for each method. The codes and the Available/Inactive status are read from the printer and are not changed here.</translation>
    </message>
    <message>
        <source>Se citesc metodele…</source>
        <translation>Reading the methods…</translation>
    </message>
    <message>
        <source>Recitește din imprimantă</source>
        <translation>Read again from the printer</translation>
    </message>
    <message>
        <source>Metodele au fost recitite din imprimantă. Verificați-le și salvați modificările.</source>
        <translation>The methods were read again from the printer. Check them and save the changes.</translation>
    </message>
</context>
<context>
    <name>PlaceholderPage</name>
    <message>
        <source>Pagină indisponibilă</source>
        <translation>Page unavailable</translation>
    </message>
    <message>
        <source>Această secțiune nu este disponibilă în versiunea instalată.</source>
        <translation>This section is not available in the installed version.</translation>
    </message>
</context>
<context>
    <name>Printer</name>
    <message>
        <source>Diferența de plată nu poate fi completată: nu există o metodă de plată Numerar permisă.</source>
        <translation>The payment difference cannot be completed: there is no allowed Cash payment method.</translation>
    </message>
    <message>
        <source>Valoarea &quot;%1&quot; de pe linia %2 nu este un număr valid.</source>
        <translation>The value &quot;%1&quot; on line %2 is not a valid number.</translation>
    </message>
    <message>
        <source>Tipul de fisier %1 nu este suportat.</source>
        <translation>File type %1 is not supported.</translation>
    </message>
    <message>
        <source>Bonul fiscal nu poate fi null.</source>
        <translation>The fiscal receipt cannot be null.</translation>
    </message>
    <message>
        <source>Operația %1 (%2) pentru %3: %4.</source>
        <translation>Operation %1 (%2) for %3: %4.</translation>
    </message>
    <message>
        <source>Imprimanta %1 a revenit la starea funcțională.</source>
        <translation>Printer %1 is working again.</translation>
    </message>
    <message>
        <source>Monitorizarea a detectat o problemă la imprimanta %1: %2</source>
        <translation>Monitoring detected a problem with printer %1: %2</translation>
    </message>
    <message>
        <source>Starea imprimantei %1 s-a modificat: %2</source>
        <translation>The state of printer %1 changed: %2</translation>
    </message>
    <message>
        <source>Coada imprimantei este plina. Comanda %1 nu a fost acceptata.</source>
        <translation>The printer queue is full. Command %1 was not accepted.</translation>
    </message>
    <message>
        <source>Imprimanta fiscala nu mai este disponibila.</source>
        <translation>The fiscal printer is no longer available.</translation>
    </message>
    <message>
        <source>Operatia nu are o actiune executabila.</source>
        <translation>The operation has no action to run.</translation>
    </message>
    <message>
        <source>Operatia %1 a depasit timpul maxim de executie.</source>
        <translation>Operation %1 exceeded the maximum run time.</translation>
    </message>
    <message>
        <source>Citirea metodelor de plată este incompletă. Metodele salvate au fost păstrate; reîncercați citirea.</source>
        <translation>Reading the payment methods is incomplete. The saved methods were kept; read them again.</translation>
    </message>
    <message>
        <source>Exemplul selectat nu a putut fi citit.</source>
        <translation>The selected example could not be read.</translation>
    </message>
    <message>
        <source>Fisierul %1 nu a putut fi deschis.</source>
        <translation>File %1 could not be opened.</translation>
    </message>
    <message>
        <source>Fișierul %1 a fost procesat pentru imprimanta %2.</source>
        <translation>File %1 was processed for printer %2.</translation>
    </message>
    <message>
        <source>Raspunsul pentru fisierul %1 nu a putut fi scris in %2.</source>
        <translation>The answer for file %1 could not be written to %2.</translation>
    </message>
    <message>
        <source>Fisierul %1 nu a putut fi mutat in %2. Comanda nu va fi retrimisa; urmatoarele fisiere asteapta mutarea lui.</source>
        <translation>File %1 could not be moved to %2. The command will not be sent again; the next files wait until it is moved.</translation>
    </message>
    <message>
        <source>Ultimul fișier %1 a eșuat: %2.</source>
        <translation>The last file %1 failed: %2.</translation>
    </message>
    <message>
        <source>Partener</source>
        <translation>Partner</translation>
    </message>
    <message>
        <source> Bonul poate fi încă deschis sau plata poate fi neconfirmată. Verificați aparatul și documentul tipărit înainte de altă imprimare; nu retrimiteți bonul integral.</source>
        <translation> The receipt may still be open or the payment may be unconfirmed. Check the device and the printed document before printing again; do not send the whole receipt again.</translation>
    </message>
    <message>
        <source>Numerar</source>
        <translation>Cash</translation>
    </message>
    <message>
        <source>Card</source>
        <translation>Card</translation>
    </message>
    <message>
        <source>Credit</source>
        <translation>Credit</translation>
    </message>
    <message>
        <source>Tichete de masă</source>
        <translation>Meal vouchers</translation>
    </message>
    <message>
        <source>Tichete valorice</source>
        <translation>Value vouchers</translation>
    </message>
    <message>
        <source>Voucher</source>
        <translation>Voucher</translation>
    </message>
    <message>
        <source>Plată modernă</source>
        <translation>Modern payment</translation>
    </message>
    <message>
        <source>Avans în numerar</source>
        <translation>Cash advance</translation>
    </message>
    <message>
        <source>Alte metode de plată</source>
        <translation>Other payment methods</translation>
    </message>
    <message>
        <source>Continutul fisierului %1 nu a putut fi citit.</source>
        <translation>The content of file %1 could not be read.</translation>
    </message>
    <message>
        <source>Comanda nu a putut fi citita.</source>
        <translation>The command could not be read.</translation>
    </message>
    <message>
        <source>Comanda DP are obligatoriu 2 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command DP takes exactly 2 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda DV are obligatoriu 2 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command DV takes exactly 2 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda MP are obligatoriu 2 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command MP takes exactly 2 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda MV are obligatoriu 2 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command MV takes exactly 2 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda CB are obligatoriu 3 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command CB takes exactly 3 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda FiscalNet MD pentru afișajul client nu este suportată.</source>
        <translation>The FiscalNet MD command for the customer display is not supported.</translation>
    </message>
    <message>
        <source>Comanda Raport Fiscal Periodic nu este suportata de brandul %1</source>
        <translation>The Periodic Fiscal Report command is not supported by brand %1</translation>
    </message>
    <message>
        <source>Comanda Raport Fiscal Periodic necesita 4 parametri. S-au primit %1</source>
        <translation>The Periodic Fiscal Report command needs 4 parameters. %1 were received</translation>
    </message>
    <message>
        <source>Comanda O are obligatoriu 2 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command O takes exactly 2 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda I are obligatoriu 2 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command I takes exactly 2 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda S are obligatoriu 6 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command S takes exactly 6 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda VS are obligatoriu 7 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command VS takes exactly 7 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda CF are obligatoriu 2 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command CF takes exactly 2 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda FiscalNet DS nu este suportată.</source>
        <translation>The FiscalNet DS command is not supported.</translation>
    </message>
    <message>
        <source>Tipărirea codurilor de bare nu este suportată de profilurile Tremol S25/M20. Comanda CB nu a fost trimisă imprimantei.</source>
        <translation>Barcode printing is not supported by the Tremol S25/M20 profiles. The CB command was not sent to the printer.</translation>
    </message>
    <message>
        <source>Comanda FPrint L nu este suportată.</source>
        <translation>The FPrint L command is not supported.</translation>
    </message>
    <message>
        <source>Comanda C are obligatoriu 3 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command C takes exactly 3 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comandă FPrint nerecunoscută: %1</source>
        <translation>Unrecognised FPrint command: %1</translation>
    </message>
    <message>
        <source>Eliminati randurile goale</source>
        <translation>Remove the empty lines</translation>
    </message>
    <message>
        <source>Comanda I are obligatoriu 3 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command I takes exactly 3 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Valoarea proprietatii &quot;%1&quot; din elementul %2 din &quot;commands&quot; nu este un numar valid sau este prea mare.</source>
        <translation>The value of property &quot;%1&quot; in element %2 of &quot;commands&quot; is not a valid number or is too large.</translation>
    </message>
    <message>
        <source>Valoarea &quot;%1&quot; a comenzii %2 nu este un numar valid sau este prea mare.</source>
        <translation>The value &quot;%1&quot; of command %2 is not a valid number or is too large.</translation>
    </message>
    <message>
        <source>Comanda Raport Fiscal Periodic necesita 8 parametri. S-au primit %1</source>
        <translation>The Periodic Fiscal Report command needs 8 parameters. %1 were received</translation>
    </message>
    <message>
        <source>Comanda 25 are obligatoriu 3 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command 25 takes exactly 3 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda 25 are o direcție necunoscută (%1): folosiți 1 pentru extragere sau 2 pentru adăugare de numerar.</source>
        <translation>Command 25 has an unknown direction (%1): use 1 to take out or 2 to add cash.</translation>
    </message>
    <message>
        <source>Comanda 16 are obligatoriu 3 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command 16 takes exactly 3 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda 40 are obligatoriu 3 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command 40 takes exactly 3 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda 0 are obligatoriu 3 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command 0 takes exactly 3 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda 1 are obligatoriu 6 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command 1 takes exactly 6 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda 7 are obligatoriu 7 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command 7 takes exactly 7 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda 5 are obligatoriu 3 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command 5 takes exactly 3 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda 7 are obligatoriu 6 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command 7 takes exactly 6 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda SuccessDRV 10 pentru afișajul extern nu este suportată.</source>
        <translation>The SuccessDRV 10 command for the external display is not supported.</translation>
    </message>
    <message>
        <source>Comanda SuccessDRV 48 pentru afișajul client nu este suportată.</source>
        <translation>The SuccessDRV 48 command for the customer display is not supported.</translation>
    </message>
    <message>
        <source>Comanda SuccessDRV 14 nu este validă în interiorul unui bon fiscal.</source>
        <translation>The SuccessDRV 14 command is not valid inside a fiscal receipt.</translation>
    </message>
    <message>
        <source>Comanda SUBSTRACT are obligatoriu 2 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command SUBSTRACT takes exactly 2 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda ADD are obligatoriu 2 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command ADD takes exactly 2 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda BF are obligatoriu 3 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command BF takes exactly 3 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda P are obligatoriu 8 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command P takes exactly 8 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda D are obligatoriu 3 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command D takes exactly 3 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>Comanda BN are obligatoriu 3 parametri. S-au trimis %1 parametri.</source>
        <translation type="vanished">Command BN takes exactly 3 parameters. %1 parameters were sent.</translation>
    </message>
    <message>
        <source>%2: Eroare Conexiune Imprimanta: %1</source>
        <translation type="vanished">%2: Printer connection error: %1</translation>
    </message>
    <message>
        <source>Elementul %1 din &quot;commands&quot; trebuie să fie un obiect JSON.</source>
        <translation>Element %1 of &quot;commands&quot; must be a JSON object.</translation>
    </message>
    <message>
        <source>Pentru comanda Add parametrul &quot;value&quot; este obligatoriu.</source>
        <translation>The &quot;value&quot; parameter is required for the Add command.</translation>
    </message>
    <message>
        <source>Pentru comanda Subtract parametrul &quot;value&quot; este obligatoriu.</source>
        <translation>The &quot;value&quot; parameter is required for the Subtract command.</translation>
    </message>
    <message>
        <source>Pentru Comanda Raport Fiscal Periodic parametrul &quot;reportType&quot;</source>
        <translation>For the Periodic Fiscal Report command the &quot;reportType&quot; parameter</translation>
    </message>
    <message>
        <source>Pentru Comanda Raport Fiscal Periodic parametrul &quot;from&quot;</source>
        <translation>For the Periodic Fiscal Report command the &quot;from&quot; parameter</translation>
    </message>
    <message>
        <source>Pentru Comanda Raport Fiscal Periodic parametrul &quot;to&quot;</source>
        <translation>For the Periodic Fiscal Report command the &quot;to&quot; parameter</translation>
    </message>
    <message>
        <source>JSON invalid la poziția %1: %2</source>
        <translation>Invalid JSON at position %1: %2</translation>
    </message>
    <message>
        <source>Rădăcina documentului trebuie să fie un obiect JSON.</source>
        <translation>The root of the document must be a JSON object.</translation>
    </message>
    <message>
        <source>Fisierul %1 era in curs de tiparire cand programul s-a oprit. Rezultatul bonului este incert; fisierul nu va fi retrimis automat.</source>
        <translation>File %1 was being printed when the program stopped. The outcome of the receipt is uncertain; the file will not be sent again automatically.</translation>
    </message>
    <message>
        <source>Imprimarea la %1 a fost intrerupta din cauza hartiei. Rezultatul bonului nu poate fi confirmat automat; fisierul %2 a fost mutat in Bonuri Eronate, fara retransmitere.</source>
        <translation>Printing on %1 was interrupted by the paper. The result of the receipt cannot be confirmed automatically; the file %2 was moved to Bonuri Eronate and not sent again.</translation>
    </message>
    <message>
        <source>Rezultatul bonului este incert dupa pierderea conexiunii. Fisierul nu a fost retrimis automat si a fost mutat in Bonuri Eronate pentru verificare manuala.</source>
        <translation>The result of the receipt is uncertain after the connection was lost. The file was not sent again automatically and was moved to Bonuri Eronate to be checked by hand.</translation>
    </message>
    <message>
        <source>Verificați dacă imprimanta este pornită și nu afișează alte erori.</source>
        <translation>Check that the printer is switched on and shows no other errors.</translation>
    </message>
    <message>
        <source>Verificați cablul de conectare și portul serial.</source>
        <translation>Check the connection cable and the serial port.</translation>
    </message>
    <message>
        <source>Setări curente: port %1, %2 baud.</source>
        <translation>Current settings: port %1, %2 baud.</translation>
    </message>
    <message>
        <source>Verificați cablul sau rețeaua și dacă adresa imprimantei este accesibilă.</source>
        <translation>Check the cable or the network and that the printer&apos;s address can be reached.</translation>
    </message>
    <message>
        <source>Setări curente: %1:%2.</source>
        <translation>Current settings: %1:%2.</translation>
    </message>
    <message>
        <source>Verificați dacă Bluetooth este activ și imprimanta este asociată.</source>
        <translation>Check that Bluetooth is on and the printer is paired.</translation>
    </message>
    <message>
        <source>Verificați cablul USB și conexiunea imprimantei.</source>
        <translation>Check the USB cable and the printer&apos;s connection.</translation>
    </message>
    <message>
        <source>După remediere, așteptați reverificarea automată a conexiunii.</source>
        <translation>Once it is fixed, wait for the connection to be checked again automatically.</translation>
    </message>
    <message>
        <source>Fisierul nu a fost trimis: imprimanta are un bon nefiscal deschis. Inchideti bonul din pagina de status, apoi retrimiteti fisierul numai dupa verificarea documentului tiparit.</source>
        <translation>The file was not sent: the printer has a non-fiscal receipt open. Close the receipt from the status page, then send the file again only after checking the printed document.</translation>
    </message>
    <message>
        <source>Fisierul nu a fost trimis: imprimanta are un bon fiscal deschis. Anulati sau finalizati bonul din pagina de status, apoi retrimiteti fisierul numai dupa verificarea documentului tiparit.</source>
        <translation>The file was not sent: the printer has a fiscal receipt open. Cancel or finish the receipt from the status page, then send the file again only after checking the printed document.</translation>
    </message>
    <message>
        <source>Înlocuiți rola Partener și așteptați terminarea tipăririi: imprimanta poate continua singură. Verificați dacă bonul a ieșit complet și este închis; Tallomer nu retrimite automat fișierul început.</source>
        <translation>Replace the Partner paper roll and wait for printing to finish: the printer may carry on by itself. Check that the receipt came out complete and is closed; Tallomer does not send a started file again automatically.</translation>
    </message>
    <message>
        <source>Recuperarea automată Datecs nu a putut fi confirmată. Verificați bonul tipărit și starea lui înainte de orice retrimitere.</source>
        <translation>The automatic Datecs recovery could not be confirmed. Check the printed receipt and its state before sending anything again.</translation>
    </message>
    <message>
        <source>Înlocuiți rola și verificați bonul tipărit și starea lui. Tallomer nu retrimite automat un fișier început dacă nu poate confirma ce comenzi au fost executate.</source>
        <translation>Replace the paper roll and check the printed receipt and its state. Tallomer does not send a started file again automatically when it cannot confirm which commands were carried out.</translation>
    </message>
    <message>
        <source>Partener poate continua tiparirea dupa schimbarea rolei. Asteptati terminarea imprimarii, apoi verificati daca bonul este complet si inchis.</source>
        <translation>Partner may carry on printing after the roll is changed. Wait for printing to finish, then check that the receipt is complete and closed.</translation>
    </message>
    <message>
        <source>Datecs nu a putut confirma reluarea automata. Verificati daca bonul este complet si inchis.</source>
        <translation>Datecs could not confirm the automatic resumption. Check that the receipt is complete and closed.</translation>
    </message>
    <message>
        <source>Verificati daca bonul a continuat dupa schimbarea rolei si daca este complet si inchis.</source>
        <translation>Check whether the receipt carried on after the roll was changed and whether it is complete and closed.</translation>
    </message>
    <message>
        <source>Comparati documentul tiparit cu jurnalul imprimantei. Nu retrimiteti bonul integral pana nu stabiliti ce comenzi au fost executate; rezolvati orice bon ramas deschis inainte de urmatoarea imprimare.</source>
        <translation>Compare the printed document with the printer&apos;s journal. Do not send the whole receipt again until you know which commands were carried out; settle any receipt left open before the next print.</translation>
    </message>
    <message>
        <source>Verificati jurnalul fiscal si documentele tiparite inainte de a retrimite acest fisier.</source>
        <translation>Check the fiscal journal and the printed documents before sending this file again.</translation>
    </message>
    <message>
        <source>Comanda %1 are obligatoriu %2 parametri. S-au trimis %3 parametri.</source>
        <translation>Command %1 takes exactly %2 parameters. %3 parameters were sent.</translation>
    </message>
    <message>
        <source>Directorul pentru bonuri noi %1 nu mai există. Comenzile nu pot fi primite până când nu este refăcut.</source>
        <translation>The folder for new orders %1 no longer exists. No orders can be received until it is made again.</translation>
    </message>
    <message>
        <source>Fișierul %1 este încă deschis de programul care îl scrie. Va fi tipărit după ce programul îl închide.</source>
        <translation>The file %1 is still held open by the program writing it. It will be printed once the program closes it.</translation>
    </message>
    <message>
        <source>Fișierul %1 din Bonuri Noi are un nume care nu este scris în UTF-8 și nu poate fi deschis; nu va fi tipărit. Redenumiți-l fără diacritice.</source>
        <translation>The file %1 in Bonuri Noi has a name that is not written in UTF-8 and cannot be opened; it will not be printed. Rename it without diacritics.</translation>
    </message>
    <message>
        <source>Imprimanta nu raspunde. Fisierul ramane in Bonuri Noi si va fi tiparit cand imprimanta revine.</source>
        <translation>The printer does not answer. The file stays in Bonuri Noi and will be printed when the printer is back.</translation>
    </message>
    <message>
        <source>Fisierul ramane in Bonuri Noi si va fi tiparit cand imprimanta este din nou pregatita.</source>
        <translation>The file stays in Bonuri Noi and will be printed when the printer is ready again.</translation>
    </message>
    <message>
        <source>Există un bon deschis. Dacă imprimarea a fost întreruptă, verificați documentul înainte de închidere sau anulare. Nu retrimiteți bonul integral.</source>
        <translation>A receipt is open. If printing was interrupted, check the document before closing or cancelling it. Do not send the whole receipt again.</translation>
    </message>
    <message>
        <source>Rezultatul imprimării este incert: imprimanta poate să fi executat ultima comandă fără ca răspunsul să ajungă la driver. Restabiliți conexiunea și verificați bonul; nu îl retrimiteți automat.</source>
        <translation>The outcome of printing is uncertain: the printer may have carried out the last command without its answer reaching the driver. Restore the connection and check the receipt; do not send it again automatically.</translation>
    </message>
</context>
<context>
    <name>PrinterWorker</name>
    <message>
        <source>Conexiunea imprimantei nu a putut fi creată.</source>
        <translation>The printer connection could not be created.</translation>
    </message>
    <message>
        <source>Adresa dispozitivului este invalidă; portul serial Bluetooth nu poate fi deschis.</source>
        <translation>The device address is invalid; the Bluetooth serial port cannot be opened.</translation>
    </message>
    <message>
        <source>Serviciul pentru portul serial Bluetooth nu a fost identificat.</source>
        <translation>The Bluetooth serial port service was not found.</translation>
    </message>
    <message>
        <source>Bonul fiscal nu poate fi null.</source>
        <translation>The fiscal receipt cannot be null.</translation>
    </message>
    <message>
        <source>Bonul nefiscal nu poate fi null.</source>
        <translation>The non-fiscal receipt cannot be null.</translation>
    </message>
</context>
<context>
    <name>Printers</name>
    <message>
        <source>Alte exemple</source>
        <translation>Other examples</translation>
    </message>
    <message>
        <source>Cod de bare nesuportat de Partener</source>
        <translation>Barcode not supported by Partner</translation>
    </message>
    <message>
        <source>Cod: %1 (cod de bare nesuportat)</source>
        <translation>Code: %1 (barcode not supported)</translation>
    </message>
    <message>
        <source>Exemplele de fișier pot fi testate numai când driverul este în modul Fișiere.</source>
        <translation>File examples can be tested only when the driver is in Files mode.</translation>
    </message>
    <message>
        <source>Imprimanta selectată nu mai există în configurația aplicației.</source>
        <translation>The selected printer no longer exists in the application&apos;s configuration.</translation>
    </message>
    <message>
        <source>Conexiunea imprimantei nu este disponibilă.</source>
        <translation>The printer connection is not available.</translation>
    </message>
    <message>
        <source>Un fișier de comandă așteaptă verificarea stării imprimantei. Exemplul nu poate fi trimis până când imprimanta nu confirmă că nu are un bon deschis.</source>
        <translation>An order file is waiting for the printer&apos;s status check. The example cannot be sent until the printer confirms it has no open receipt.</translation>
    </message>
    <message>
        <source>Exemplul selectat nu aparține formatului configurat pe această imprimantă.</source>
        <translation>The selected example does not belong to the format configured on this printer.</translation>
    </message>
    <message>
        <source>Fișierul exemplu nu a putut fi deschis.</source>
        <translation>The example file could not be opened.</translation>
    </message>
    <message>
        <source>Fișierul exemplu este gol.</source>
        <translation>The example file is empty.</translation>
    </message>
    <message>
        <source>Coada imprimantei este plină. Exemplul nu a fost acceptat.</source>
        <translation>The printer queue is full. The example was not accepted.</translation>
    </message>
    <message>
        <source>nu poate fi același cu cel pentru crearea bonurilor noi</source>
        <translation>cannot be the same as the one for creating new receipts</translation>
    </message>
    <message>
        <source>%1 este folosit ca director pentru crearea bonurilor noi pentru imprimanta %2</source>
        <translation>%1 is used as the folder for creating new receipts of printer %2</translation>
    </message>
    <message>
        <source>directorul pentru bonuri noi</source>
        <translation>the folder for new receipts</translation>
    </message>
    <message>
        <source>nu poate fi același cu cel pentru bonuile emise</source>
        <translation>cannot be the same as the one for issued receipts</translation>
    </message>
    <message>
        <source>%1 este folosit ca director pentru bonuile emise pentru imprimanta %2</source>
        <translation>%1 is used as the folder for issued receipts of printer %2</translation>
    </message>
    <message>
        <source>directorul pentru bonuri emise</source>
        <translation>the folder for issued receipts</translation>
    </message>
    <message>
        <source>nu poate fi același cu cel pentru bonuile eronate</source>
        <translation>cannot be the same as the one for erroneous receipts</translation>
    </message>
    <message>
        <source>%1 este folosit ca director pentru bonuile eronate pentru imprimanta %2</source>
        <translation>%1 is used as the folder for erroneous receipts of printer %2</translation>
    </message>
    <message>
        <source>directorul pentru bonuri eronate</source>
        <translation>the folder for erroneous receipts</translation>
    </message>
    <message>
        <source>nu poate fi același cu cel pentru descărcarea fișierelor ANAF</source>
        <translation>cannot be the same as the one for downloading ANAF files</translation>
    </message>
    <message>
        <source>directorul ANAF</source>
        <translation>the ANAF folder</translation>
    </message>
    <message>
        <source>Nu s-au putut incarca setarile imprimantei</source>
        <translation>The printer settings could not be loaded</translation>
    </message>
    <message>
        <source>Vă rugăm introduceți numele imprimantei</source>
        <translation>Please enter the printer name</translation>
    </message>
    <message>
        <source>Imprimanta cu acelasi nume deja inregistrata</source>
        <translation>A printer with the same name is already registered</translation>
    </message>
    <message>
        <source>Vă rugăm introduceți extensia fișierului</source>
        <translation>Please enter the file extension</translation>
    </message>
    <message>
        <source>Vă rugăm introduceți numarul maxim de caractere</source>
        <translation>Please enter the maximum number of characters</translation>
    </message>
    <message>
        <source>Vă rugăm selectați tipul imprimantei fiscale</source>
        <translation>Please select the fiscal printer type</translation>
    </message>
    <message>
        <source>Vă rugăm introduceți codul operatorului</source>
        <translation>Please enter the operator code</translation>
    </message>
    <message>
        <source>Vă rugăm introduceți parola operatorului</source>
        <translation>Please enter the operator password</translation>
    </message>
    <message>
        <source>Conexiunea Bluetooth este disponibilă doar pentru imprimantele Datecs.</source>
        <translation>The Bluetooth connection is available only for Datecs printers.</translation>
    </message>
    <message>
        <source>Vă rugăm selectați portul serial</source>
        <translation>Please select the serial port</translation>
    </message>
    <message>
        <source>Vă rugăm introduceți IP-ul imprimantei</source>
        <translation>Please enter the printer&apos;s IP address</translation>
    </message>
    <message>
        <source>Portul imprimantei trebuie sa fie in intervalul 1 - 65535</source>
        <translation>The printer port must be in the range 1 - 65535</translation>
    </message>
    <message>
        <source>Vă rugăm introduceți parola pentru comunicația prin rețea</source>
        <translation>Please enter the password for network communication</translation>
    </message>
    <message>
        <source>Alegeti o imprimanta</source>
        <translation>Choose a printer</translation>
    </message>
    <message>
        <source>Alegeți o imprimantă Bluetooth</source>
        <translation>Choose a Bluetooth printer</translation>
    </message>
    <message>
        <source>Serviciul serial Bluetooth (SPP) nu a fost identificat. Selectați din nou imprimanta.</source>
        <translation>The Bluetooth serial service (SPP) was not found. Select the printer again.</translation>
    </message>
    <message>
        <source>Vă rugăm selectați tipul conexiunii</source>
        <translation>Please select the connection type</translation>
    </message>
    <message>
        <source>Directorul pentru crearea bonurilor noi</source>
        <translation>The folder for creating new receipts</translation>
    </message>
    <message>
        <source>Vă rugam selectați directorul pentru crearea bonurilor noi</source>
        <translation>Please select the folder for creating new receipts</translation>
    </message>
    <message>
        <source>Directorul pentru mutarea bonurilor emise</source>
        <translation>The folder for moving issued receipts</translation>
    </message>
    <message>
        <source>Vă rugam selectați directorul pentru mutarea bonurilor emise</source>
        <translation>Please select the folder for moving issued receipts</translation>
    </message>
    <message>
        <source>Directorul pentru mutarea bonurilor eronate</source>
        <translation>The folder for moving erroneous receipts</translation>
    </message>
    <message>
        <source>Vă rugam selectați directorul pentru mutarea bonurilor eronate</source>
        <translation>Please select the folder for moving erroneous receipts</translation>
    </message>
    <message>
        <source>Directorul pentru descarcarea fișierelor ANAF</source>
        <translation>The folder for downloading ANAF files</translation>
    </message>
    <message>
        <source>Vă rugam selectați directorul pentru descarcarea fișierelor ANAF</source>
        <translation>Please select the folder for downloading ANAF files</translation>
    </message>
    <message>
        <source>Vă rugam selectați fișierul de raspuns</source>
        <translation>Please select the answer file</translation>
    </message>
    <message>
        <source>Fisierul de raspuns nu poate fi același cu cel de erori</source>
        <translation>The answer file cannot be the same as the error file</translation>
    </message>
    <message>
        <source>Vă rugam selectați fișierul de erori</source>
        <translation>Please select the error file</translation>
    </message>
    <message>
        <source>Metodele de plată nu sunt disponibile. Reîncercați citirea imprimantei.</source>
        <translation>The payment methods are not available. Read the printer again.</translation>
    </message>
    <message>
        <source>Lista metodelor de plată Datecs este incompletă. Reîncercați citirea imprimantei înainte de salvare.</source>
        <translation>The list of Datecs payment methods is incomplete. Read the printer again before saving.</translation>
    </message>
    <message>
        <source>Valoarea de integrare pentru %1 nu poate fi goală.</source>
        <translation>The integration value for %1 cannot be empty.</translation>
    </message>
    <message>
        <source>Valoarea de integrare %1 este folosită de mai multe metode active.</source>
        <translation>The integration value %1 is used by more than one active method.</translation>
    </message>
    <message>
        <source>Metoda de plată implicită trebuie să fie disponibilă pe imprimantă.</source>
        <translation>The default payment method must be available on the printer.</translation>
    </message>
    <message>
        <source>Metoda de plata implicita trebuie selectata</source>
        <translation>The default payment method must be selected</translation>
    </message>
    <message>
        <source>Pentru fisierele de tip FPrint valoarea 4 este rezervata pentru SubTotal.</source>
        <translation>For FPrint files the value 4 is reserved for SubTotal.</translation>
    </message>
    <message>
        <source>este folosit ca director pentru descărcarea fișierelor ANAF pentru imprimanta</source>
        <translation>is used as the folder for downloading ANAF files of printer</translation>
    </message>
    <message>
        <source>Setări incomplete: lipsește %1.</source>
        <translation>Incomplete settings: %1 is missing.</translation>
    </message>
    <message>
        <source>Setări incomplete: nu s-a putut crea %1: %2</source>
        <translation>Incomplete settings: %1 could not be created: %2</translation>
    </message>
    <message>
        <source>Setări incomplete: lipsește fișierul de răspuns sau de erori.</source>
        <translation>Incomplete settings: the answer or error file is missing.</translation>
    </message>
    <message>
        <source>Setări incomplete: nu s-a putut crea directorul fișierului %1.</source>
        <translation>Incomplete settings: the folder of file %1 could not be created.</translation>
    </message>
    <message>
        <source>Verificați directoarele din setările imprimantei.</source>
        <translation>Check the folders in the printer settings.</translation>
    </message>
    <message>
        <source>Așteptați terminarea operației imprimantei înainte de salvare.</source>
        <translation>Wait until the printer&apos;s operation ends before saving.</translation>
    </message>
    <message>
        <source>Imprimanta %1 a fost adăugată.</source>
        <translation>Printer %1 was added.</translation>
    </message>
    <message>
        <source>Setările imprimantei %1 au fost actualizate.</source>
        <translation>The settings of printer %1 were updated.</translation>
    </message>
    <message>
        <source>Setările imprimantelor nu au putut fi salvate în fișierul de configurare.</source>
        <translation>The printer settings could not be saved to the configuration file.</translation>
    </message>
    <message>
        <source>Așteptați terminarea operației imprimantei înainte de ștergere.</source>
        <translation>Wait until the printer&apos;s operation ends before deleting.</translation>
    </message>
    <message>
        <source>Imprimanta %1 a fost ștearsă.</source>
        <translation>Printer %1 was deleted.</translation>
    </message>
    <message>
        <source>%1: Imprimanta nu mai există in setările aplicatiei</source>
        <translation>%1: The printer no longer exists in the application settings</translation>
    </message>
    <message>
        <source>Tipul raportului fiscal nu este valid.</source>
        <translation>The fiscal report type is not valid.</translation>
    </message>
    <message>
        <source>Tipul raportului fiscal periodic nu este valid.</source>
        <translation>The periodic fiscal report type is not valid.</translation>
    </message>
    <message>
        <source>%1: Vă rugam introduceți o valoare numerică</source>
        <translation>%1: Please enter a numeric value</translation>
    </message>
    <message>
        <source>%1: Vă rugam introduceți o valoare numerică diferită de zero</source>
        <translation>%1: Please enter a numeric value other than zero</translation>
    </message>
    <message>
        <source>%1: Valoarea trebuie sa fie pozitivă</source>
        <translation>%1: The value must be positive</translation>
    </message>
    <message>
        <source>%1: Valoarea maximă trebuie sa fie mai mica decât %2</source>
        <translation>%1: The maximum value must be less than %2</translation>
    </message>
    <message>
        <source>Imprimanta selectată nu este disponibilă.</source>
        <translation>The selected printer is not available.</translation>
    </message>
    <message>
        <source>%1: Imprimanta este ocupată.</source>
        <translation>%1: The printer is busy.</translation>
    </message>
    <message>
        <source>Introduceți cel puțin un rând de text.</source>
        <translation>Enter at least one line of text.</translation>
    </message>
    <message>
        <source>Textul poate avea cel mult 4000 de caractere.</source>
        <translation>The text can have at most 4000 characters.</translation>
    </message>
    <message>
        <source>Testarea conexiunii este executată de serviciul Android. Salvați configurația pentru a reporni serviciul cu noile setări.</source>
        <translation>The connection test is run by the Android service. Save the configuration to restart the service with the new settings.</translation>
    </message>
    <message>
        <source>Dispozitivul USB selectat nu mai este disponibil. Reîncărcați lista.</source>
        <translation>The selected USB device is no longer available. Reload the list.</translation>
    </message>
    <message>
        <source>O operație a imprimantei este deja în curs. Încercați din nou după finalizarea ei.</source>
        <translation>A printer operation is already in progress. Try again after it ends.</translation>
    </message>
    <message>
        <source>Bonul de test a fost tipărit, iar imprimanta a confirmat operația.</source>
        <translation>The test receipt was printed and the printer confirmed the operation.</translation>
    </message>
    <message>
        <source>Comanda a fost trimisă, dar confirmarea imprimantei nu a ajuns la Tallomer. Dacă bonul a fost tipărit, nu repetați automat testul. Salvarea va verifica separat starea conexiunii.%1</source>
        <translation>The command was sent, but the printer&apos;s confirmation did not reach Tallomer. If the receipt was printed, do not repeat the test automatically. Saving will check the connection state separately.%1</translation>
    </message>
    <message>
        <source>Testul USB nu a putut fi finalizat.</source>
        <translation>The USB test could not be completed.</translation>
    </message>
    <message>
        <source>Testul USB nu a putut fi pornit deoarece coada imprimantei este ocupată.</source>
        <translation>The USB test could not be started because the printer queue is busy.</translation>
    </message>
    <message>
        <source>Selectați și asociați mai întâi imprimanta Bluetooth.</source>
        <translation>Select and pair the Bluetooth printer first.</translation>
    </message>
    <message>
        <source>Asocierea Bluetooth nu a fost finalizată.</source>
        <translation>The Bluetooth pairing was not completed.</translation>
    </message>
    <message>
        <source>Conexiunea temporară Bluetooth nu a putut fi creată.</source>
        <translation>The temporary Bluetooth connection could not be created.</translation>
    </message>
    <message>
        <source>Test conexiune Bluetooth</source>
        <translation>Bluetooth connection test</translation>
    </message>
    <message>
        <source>Bonul de test a fost tipărit, iar imprimanta a confirmat conexiunea Bluetooth.</source>
        <translation>The test receipt was printed and the printer confirmed the Bluetooth connection.</translation>
    </message>
    <message>
        <source>Comanda a fost trimisă, dar confirmarea imprimantei nu a ajuns la Tallomer. Dacă bonul a fost tipărit, nu repetați automat testul.%1</source>
        <translation>The command was sent, but the printer&apos;s confirmation did not reach Tallomer. If the receipt was printed, do not repeat the test automatically.%1</translation>
    </message>
    <message>
        <source>Testul Bluetooth nu a putut fi finalizat.</source>
        <translation>The Bluetooth test could not be completed.</translation>
    </message>
    <message>
        <source>Testul Bluetooth nu a putut fi pornit deoarece coada imprimantei este ocupată.</source>
        <translation>The Bluetooth test could not be started because the printer queue is busy.</translation>
    </message>
    <message>
        <source>Imaginea nu a putut fi deschisa</source>
        <translation>The image could not be opened</translation>
    </message>
    <message>
        <source>Imprimanta Bluetooth este asociată și pregătită pentru verificare.</source>
        <translation>The Bluetooth printer is paired and ready to be checked.</translation>
    </message>
    <message>
        <source>Imprimanta Bluetooth este asociată și serviciul serial a fost identificat.</source>
        <translation>The Bluetooth printer is paired and its serial service was found.</translation>
    </message>
    <message>
        <source>Asocierea Bluetooth a fost eliminată.</source>
        <translation>The Bluetooth pairing was removed.</translation>
    </message>
    <message>
        <source>Căutarea Bluetooth este disponibilă doar pentru imprimantele Datecs.</source>
        <translation>Bluetooth search is available only for Datecs printers.</translation>
    </message>
    <message>
        <source>Nu este disponibil niciun adaptor Bluetooth. Conectați unul la sistemul Linux sau transmiteți-l către mașina virtuală, apoi reluați căutarea.</source>
        <translation>No Bluetooth adapter is available. Connect one to the Linux system or pass it through to the virtual machine, then search again.</translation>
    </message>
    <message>
        <source>Dispozitivul Bluetooth selectat nu mai este disponibil.</source>
        <translation>The selected Bluetooth device is no longer available.</translation>
    </message>
    <message>
        <source>Dispozitivul Bluetooth selectat nu are o adresă validă.</source>
        <translation>The selected Bluetooth device has no valid address.</translation>
    </message>
    <message>
        <source>Valoarea pentru cota TVA cu indexul </source>
        <translation>The value of the VAT rate with index </translation>
    </message>
    <message>
        <source> nu poate fi goală.</source>
        <translation> cannot be empty.</translation>
    </message>
    <message>
        <source>Valoarea pentru metoda de plată cu indexul </source>
        <translation>The value of the payment method with index </translation>
    </message>
    <message>
        <source>Toate imprimantele</source>
        <translation>All printers</translation>
    </message>
    <message>
        <source>Conexiunea imprimantei nu mai există; operația nu a fost trimisă.</source>
        <translation>The printer connection no longer exists; the operation was not sent.</translation>
    </message>
    <message>
        <source>Bonuri Fiscale</source>
        <translation>Fiscal receipts</translation>
    </message>
    <message>
        <source>Bonuri Nefiscale</source>
        <translation>Non-fiscal receipts</translation>
    </message>
    <message>
        <source>Comenzi</source>
        <translation>Commands</translation>
    </message>
    <message>
        <source>Fisierul de raspuns este folosit ca si fisier de raspuns pentru imprimanta</source>
        <translation>The answer file is used as the answer file of the printer</translation>
    </message>
    <message>
        <source>Fisierul de raspuns este folosit ca si fisier de erori pentru imprimanta</source>
        <translation>The answer file is used as the error file of the printer</translation>
    </message>
    <message>
        <source>Fisierul de erori este folosit ca si fisier de raspuns pentru imprimanta</source>
        <translation>The error file is used as the answer file of the printer</translation>
    </message>
    <message>
        <source>Fisierul de erori este folosit ca si fisier de erori pentru imprimanta</source>
        <translation>The error file is used as the error file of the printer</translation>
    </message>
    <message>
        <source>Lista imprimantelor salvată nu a putut fi citită. Fișierul de configurare a fost păstrat neschimbat; verificați-l înainte de a salva o imprimantă.</source>
        <translation type="vanished">The saved printer list could not be read. The settings file was kept unchanged; check it before you save a printer.</translation>
    </message>
    <message>
        <source>Parola salvată a imprimantei nu a putut fi citită (a fost protejată pentru alt cont sau alt calculator). Introduceți din nou parola în setările imprimantei.</source>
        <translation>The printer&apos;s saved password could not be read (it was protected for another account or another computer). Enter the password again in the printer&apos;s settings.</translation>
    </message>
    <message>
        <source>Lista imprimantelor salvată nu a putut fi citită; verificați fișierul de configurare înainte de a salva o imprimantă.</source>
        <translation>The saved printer list could not be read; check the configuration file before saving a printer.</translation>
    </message>
    <message>
        <source>Lista imprimantelor salvată nu a putut fi citită. Fișierul de configurare, așa cum era, a fost păstrat în %1; verificați-l înainte de a salva o imprimantă.</source>
        <translation>The saved printer list could not be read. The configuration file, as it was, is kept in %1; check it before saving a printer.</translation>
    </message>
    <message>
        <source>Imprimanta %1 (numărul %2) are același nume ca imprimanta numărul %3; cererile HTTP pentru acest nume ajung doar la prima. Redenumiți una dintre ele în setările imprimantei.</source>
        <translation>Printer %1 (number %2) has the same name as printer number %3; HTTP requests for this name reach only the first. Rename one of them in the printer settings.</translation>
    </message>
    <message>
        <source>Setări incomplete: %1 este același cu %2: %3</source>
        <translation>Incomplete settings: %1 is the same as %2: %3</translation>
    </message>
    <message>
        <source>Setări incomplete: %1 %2 este folosit și de imprimanta %3.</source>
        <translation>Incomplete settings: %1 %2 is also used by printer %3.</translation>
    </message>
    <message>
        <source>fișierul de răspuns</source>
        <translation>the answer file</translation>
    </message>
    <message>
        <source>fișierul de erori</source>
        <translation>the error file</translation>
    </message>
</context>
<context>
    <name>PrintersView</name>
    <message>
        <source>Status imprimante</source>
        <translation>Printer status</translation>
    </message>
    <message>
        <source>Nicio imprimantă găsită. Modifică termenul de căutare.</source>
        <translation>No printer found. Change the search term.</translation>
    </message>
    <message>
        <source>Nu există imprimante adăugate.</source>
        <translation>No printers have been added.</translation>
    </message>
    <message>
        <source>Hârtia lipsește. Schimbați rola; Tallomer reia comenzile rămase dacă imprimanta confirmă același document deschis.</source>
        <translation>The paper is out. Change the roll; Tallomer resumes the remaining commands if the printer confirms the same open document.</translation>
    </message>
    <message>
        <source>Răspunsul serviciului Android nu este valid.</source>
        <translation>The Android service&apos;s response is not valid.</translation>
    </message>
    <message>
        <source>Caută după nume sau IP</source>
        <translation>Search by name or IP</translation>
    </message>
    <message>
        <source>Caută după nume, IP sau port COM</source>
        <translation>Search by name, IP or COM port</translation>
    </message>
    <message>
        <source>Toate</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Erori</source>
        <translation>Errors</translation>
    </message>
    <message>
        <source>Avertizări</source>
        <translation>Warnings</translation>
    </message>
    <message>
        <source>%1 rezultate</source>
        <translation>%1 results</translation>
    </message>
    <message>
        <source>Afișează carduri</source>
        <translation>Show cards</translation>
    </message>
    <message>
        <source>Afișează listă compactă</source>
        <translation>Show compact list</translation>
    </message>
    <message>
        <source>ID: %1</source>
        <translation>ID: %1</translation>
    </message>
    <message>
        <source>Așteaptă hârtie — reluare în siguranță</source>
        <translation>Waiting for paper — safe resume</translation>
    </message>
    <message>
        <source>Setări incomplete — verificați directoarele</source>
        <translation>Incomplete settings — check the folders</translation>
    </message>
    <message>
        <source>Comunicare cu imprimanta…</source>
        <translation>Communicating with the printer…</translation>
    </message>
    <message>
        <source>Deschide statusul și rapoartele</source>
        <translation>Open the status and reports</translation>
    </message>
    <message>
        <source>Audit imprimantă</source>
        <translation>Printer audit</translation>
    </message>
    <message>
        <source>Ajutor, exemple și teste pentru formatul %1</source>
        <translation>Help, examples and tests for the %1 format</translation>
    </message>
    <message>
        <source>Setări imprimantă</source>
        <translation>Printer settings</translation>
    </message>
    <message>
        <source>Audit</source>
        <translation>Audit</translation>
    </message>
    <message>
        <source>Ajutor</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Setări</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Nicio imprimantă nu are erori.</source>
        <translation>No printer has errors.</translation>
    </message>
    <message>
        <source>Nicio imprimantă nu are avertizări.</source>
        <translation>No printer has warnings.</translation>
    </message>
    <message>
        <source>1 rezultat</source>
        <translation>1 result</translation>
    </message>
    <message>
        <source>%1 de rezultate</source>
        <translation>%1 results</translation>
    </message>
    <message>
        <source>Nicio imprimantă cu erori nu corespunde căutării.</source>
        <translation>No printer with errors matches the search.</translation>
    </message>
    <message>
        <source>Nicio imprimantă cu avertizări nu corespunde căutării.</source>
        <translation>No printer with warnings matches the search.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Tallomer a pornit.</source>
        <translation>Tallomer started.</translation>
    </message>
    <message>
        <source>Tallomer s-a oprit.</source>
        <translation>Tallomer stopped.</translation>
    </message>
    <message>
        <source>Dispozitiv USB HID</source>
        <translation>USB HID device</translation>
    </message>
</context>
<context>
    <name>ReceiptTextEditorPopup</name>
    <message>
        <source>Text pe bon</source>
        <translation>Text on receipt</translation>
    </message>
    <message>
        <source>Tipărește un bon nefiscal cu text liber; articolele și formatul fiscal nu sunt modificate.</source>
        <translation>Prints a non-fiscal receipt with free text; the items and the fiscal format are not changed.</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Scrie aici mesajul care va apărea pe bonul nefiscal...</source>
        <translation>Write here the message that will appear on the non-fiscal receipt...</translation>
    </message>
    <message>
        <source>%1 / 4000 caractere · %2 caractere pe rând</source>
        <translation>%1 / 4000 characters · %2 characters per line</translation>
    </message>
    <message>
        <source>Aliniere:</source>
        <translation>Alignment:</translation>
    </message>
    <message>
        <source>Stânga</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>Centru</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>Dreapta</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>Aldin</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>Cursiv</source>
        <translation>Italic</translation>
    </message>
    <message>
        <source>Subliniat</source>
        <translation>Underline</translation>
    </message>
    <message>
        <source>Înălțime dublă</source>
        <translation>Double height</translation>
    </message>
    <message>
        <source>Antet imprimantă</source>
        <translation>Printer header</translation>
    </message>
    <message>
        <source>Subsol imprimantă</source>
        <translation>Printer footer</translation>
    </message>
    <message>
        <source>Previzualizare</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>— ANTET IMPRIMANTĂ —</source>
        <translation>— PRINTER HEADER —</translation>
    </message>
    <message>
        <source>Textul va apărea aici</source>
        <translation>The text will appear here</translation>
    </message>
    <message>
        <source>— SUBSOL IMPRIMANTĂ —</source>
        <translation>— PRINTER FOOTER —</translation>
    </message>
    <message>
        <source>Golește</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Renunță</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Tipărește</source>
        <translation>Print</translation>
    </message>
</context>
<context>
    <name>SelectionPage</name>
    <message>
        <source>Selectează o opțiune</source>
        <translation>Select an option</translation>
    </message>
    <message>
        <source>Caută</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Nu există rezultate</source>
        <translation>No results</translation>
    </message>
    <message>
        <source>Nu există opțiuni disponibile</source>
        <translation>No options available</translation>
    </message>
</context>
<context>
    <name>Server</name>
    <message>
        <source>Portul serverului HTTP nu poate fi 0.</source>
        <translation>The HTTP server port cannot be 0.</translation>
    </message>
    <message>
        <source>Adresa TALLOMER_HTTP_BIND_ADDRESS nu este valida: %1</source>
        <translation>The address TALLOMER_HTTP_BIND_ADDRESS is not valid: %1</translation>
    </message>
    <message>
        <source>Pentru expunerea serverului HTTP in retea trebuie configurat un token de minimum 16 caractere.</source>
        <translation>To expose the HTTP server on the network a token of at least 16 characters must be configured.</translation>
    </message>
    <message>
        <source>Serverul HTTP nu a putut porni pe %1:%2: %3</source>
        <translation>The HTTP server could not start on %1:%2: %3</translation>
    </message>
    <message>
        <source>Serverul HTTP nu a putut prelua socketul TCP.</source>
        <translation>The HTTP server could not take over the TCP socket.</translation>
    </message>
    <message>
        <source>Serverul HTTP a fost oprit.</source>
        <translation>The HTTP server was stopped.</translation>
    </message>
    <message>
        <source>Corpul cererii depaseste limita de %1 bytes.</source>
        <translation>The request body exceeds the limit of %1 bytes.</translation>
    </message>
    <message>
        <source>Tallomer este temporar în mentenanță.</source>
        <translation>Tallomer is temporarily under maintenance.</translation>
    </message>
    <message>
        <source>Limita temporara de cereri HTTP a fost depasita de %1 ori de clientul %2.</source>
        <translation>The temporary limit of HTTP requests was exceeded %1 times by client %2.</translation>
    </message>
    <message>
        <source>Corpul cererii nu poate fi gol.</source>
        <translation>The request body cannot be empty.</translation>
    </message>
    <message>
        <source>JSON invalid la pozitia %1: %2</source>
        <translation>Invalid JSON at position %1: %2</translation>
    </message>
    <message>
        <source>Radacina documentului trebuie sa fie un obiect JSON.</source>
        <translation>The document root must be a JSON object.</translation>
    </message>
    <message>
        <source>Managerul imprimantelor nu este initializat.</source>
        <translation>The printer manager is not initialised.</translation>
    </message>
    <message>
        <source>Proprietatea printerName trebuie sa fie un text nevid.</source>
        <translation>The printerName property must be a non-empty text.</translation>
    </message>
    <message>
        <source>Imprimanta cu numele %1 nu a fost gasita.</source>
        <translation>The printer named %1 was not found.</translation>
    </message>
    <message>
        <source>Limita temporara de cereri HTTP a fost depasita.</source>
        <translation>The temporary limit of HTTP requests was exceeded.</translation>
    </message>
    <message>
        <source>Token HTTP absent sau invalid.</source>
        <translation>HTTP token missing or invalid.</translation>
    </message>
    <message>
        <source>Imprimanta fiscala nu este disponibila.</source>
        <translation>The fiscal printer is not available.</translation>
    </message>
    <message>
        <source>Proprietatea data trebuie sa fie un obiect JSON.</source>
        <translation>The data property must be a JSON object.</translation>
    </message>
    <message>
        <source>Proprietatea data.type trebuie sa fie un text nevid.</source>
        <translation>The data.type property must be a non-empty text.</translation>
    </message>
    <message>
        <source>Coada imprimantei este plina.</source>
        <translation>The printer queue is full.</translation>
    </message>
    <message>
        <source>Serverul proceseaza deja numarul maxim de cereri.</source>
        <translation>The server is already processing the maximum number of requests.</translation>
    </message>
    <message>
        <source>Antetul cererii depaseste limita de %1 bytes.</source>
        <translation>The request head exceeds the limit of %1 bytes.</translation>
    </message>
    <message>
        <source>Cereri ale clientului %1 refuzate la primire: %2.</source>
        <translation>Requests of client %1 refused on arrival: %2.</translation>
    </message>
    <message>
        <source>Antetul cererii are prea multe campuri; limita este de %1.</source>
        <translation>The request head has too many fields; the limit is %1.</translation>
    </message>
    <message>
        <source>Linia de cerere HTTP nu poate fi citita.</source>
        <translation>The HTTP request line cannot be read.</translation>
    </message>
    <message>
        <source>Antetul cererii contine o linie care nu este un camp valid.</source>
        <translation>The request head holds a line that is not a valid field.</translation>
    </message>
    <message>
        <source>Cererea declara lungimi diferite ale corpului (Content-Length).</source>
        <translation>The request declares different body lengths (Content-Length).</translation>
    </message>
    <message>
        <source>Codificarea de transfer a cererii nu este acceptata; se accepta doar chunked.</source>
        <translation>The transfer coding of the request is not accepted; only chunked is.</translation>
    </message>
    <message>
        <source>Corpul chunked al cererii nu respecta formatul: linii terminate cu CRLF si fara campuri dupa ultimul fragment.</source>
        <translation>The chunked body of the request breaks the format: lines end in CRLF and no fields follow the last chunk.</translation>
    </message>
    <message>
        <source>Cererea HTTP nu a putut fi citita.</source>
        <translation>The HTTP request could not be read.</translation>
    </message>
    <message>
        <source>Cereri ale clientului %1 refuzate pentru token absent sau invalid: %2.</source>
        <translation>Requests of client %1 refused for a missing or wrong token: %2.</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Cheia locală de protecție nu a putut fi inițializată.</source>
        <translation>The local protection key could not be initialised.</translation>
    </message>
    <message>
        <source>Datele locale nu au putut fi protejate.</source>
        <translation>The local data could not be protected.</translation>
    </message>
    <message>
        <source>Formatul datelor locale protejate este invalid.</source>
        <translation>The format of the protected local data is invalid.</translation>
    </message>
    <message>
        <source>Datele locale protejate nu au trecut verificarea de integritate.</source>
        <translation>The protected local data failed the integrity check.</translation>
    </message>
    <message>
        <source>Setarea %1 a fost modificată.</source>
        <translation>Setting %1 was changed.</translation>
    </message>
    <message>
        <source>Accesul la %1 nu a putut fi restrâns la proprietar: alți utilizatori ai calculatorului ar putea citi setările și tokenul API.</source>
        <translation>Access to %1 could not be restricted to its owner: other users of the computer might read the settings and the API token.</translation>
    </message>
    <message>
        <source>Portul HTTP %1 nu este valid: alegeți un port între 1 și 65535.</source>
        <translation>HTTP port %1 is not valid: choose a port between 1 and 65535.</translation>
    </message>
    <message>
        <source>Setările nu pot fi salvate: fișierul %1 nu poate fi scris. Modificările se pierd la închiderea programului.</source>
        <translation>The settings cannot be saved: the file %1 cannot be written. Changes are lost when the program closes.</translation>
    </message>
</context>
<context>
    <name>SettingsMenu</name>
    <message>
        <source>Meniu setări</source>
        <translation>Settings menu</translation>
    </message>
    <message>
        <source>Setări generale</source>
        <translation>General settings</translation>
    </message>
    <message>
        <source>Identificare, format fișier și opțiuni de tipărire</source>
        <translation>Identification, file format and printing options</translation>
    </message>
    <message>
        <source>Identificare și opțiuni de tipărire</source>
        <translation>Identification and printing options</translation>
    </message>
    <message>
        <source>Setări conexiune</source>
        <translation>Connection settings</translation>
    </message>
    <message>
        <source>Conexiunea LAN a imprimantei</source>
        <translation>The printer&apos;s LAN connection</translation>
    </message>
    <message>
        <source>Port serial, rețea, USB sau Bluetooth</source>
        <translation>Serial port, network, USB or Bluetooth</translation>
    </message>
    <message>
        <source>Setări directoare</source>
        <translation>Folder settings</translation>
    </message>
    <message>
        <source>Foldere de intrare, răspuns și arhivare</source>
        <translation>Input, response and archive folders</translation>
    </message>
    <message>
        <source>Metode de plată</source>
        <translation>Payment methods</translation>
    </message>
    <message>
        <source>Corespondența metodelor fiscale</source>
        <translation>Mapping of the fiscal methods</translation>
    </message>
    <message>
        <source>Cote TVA</source>
        <translation>VAT rates</translation>
    </message>
    <message>
        <source>Corespondența cotelor configurate pe imprimantă</source>
        <translation>Mapping of the rates set on the printer</translation>
    </message>
    <message>
        <source>Configurare imprimantă</source>
        <translation>Printer setup</translation>
    </message>
    <message>
        <source>Alege secțiunea pe care vrei să o configurezi</source>
        <translation>Choose the section you want to set up</translation>
    </message>
</context>
<context>
    <name>SetupFlow</name>
    <message>
        <source>Modul Fișiere a fost activat, dar setările nu au putut fi create complet pentru:
%1

Imprimantele sunt marcate cu roșu. Verificați secțiunea Setări directoare.</source>
        <translation>Files mode was turned on, but the settings could not be fully created for:
%1

The printers are marked in red. Check the Folder settings section.</translation>
    </message>
    <message>
        <source>Imprimanta solicită închiderea zilei fiscale (peste 24 de ore). Configurarea nu poate continua și metodele de plată/cotele TVA nu pot fi confirmate.

Emiteți manual raportul Z de la imprimantă sau din aplicația producătorului, apoi apăsați din nou Înainte în această pagină. Datele introduse sunt păstrate. Tallomer nu emite automat raportul Z.</source>
        <translation>The printer asks for the fiscal day to be closed (over 24 hours). Setup cannot continue and the payment methods/VAT rates cannot be confirmed.

Issue the Z report by hand from the printer or from the maker&apos;s application, then press Next on this page again. The data you entered is kept. Tallomer does not issue the Z report automatically.</translation>
    </message>
    <message>
        <source>Modificările nu au fost salvate.
Doriți să le salvați înainte de ieșire?</source>
        <translation>The changes were not saved.
Do you want to save them before leaving?</translation>
    </message>
    <message>
        <source>Continuă editarea</source>
        <translation>Keep editing</translation>
    </message>
    <message>
        <source>Ieși fără salvare</source>
        <translation>Leave without saving</translation>
    </message>
    <message>
        <source>Salvează și ieși</source>
        <translation>Save and leave</translation>
    </message>
    <message>
        <source>Înapoi fără salvare</source>
        <translation>Back without saving</translation>
    </message>
    <message>
        <source>Salvează și revino</source>
        <translation>Save and go back</translation>
    </message>
    <message>
        <source>La trecerea în modul Fișiere, Tallomer va încerca să creeze automat directoarele și fișierele necesare pentru imprimantele salvate. Verificați apoi setările fiecărei imprimante înainte de utilizare.</source>
        <translation>When switching to Files mode, Tallomer will try to create the folders and files the saved printers need automatically. Then check each printer&apos;s settings before use.</translation>
    </message>
    <message>
        <source>Continuă</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Renunță</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ești sigur că vrei să ștergi această imprimantă?</source>
        <translation>Are you sure you want to delete this printer?</translation>
    </message>
    <message>
        <source>Da, șterge</source>
        <translation>Yes, delete</translation>
    </message>
    <message>
        <source>Este necesar raportul Z</source>
        <translation>A Z report is required</translation>
    </message>
    <message>
        <source>Am înțeles</source>
        <translation>Got it</translation>
    </message>
</context>
<context>
    <name>StartupMessageBox</name>
    <message>
        <source>Tallomer este deja pornit</source>
        <translation>Tallomer is already running</translation>
    </message>
    <message>
        <source>Închide</source>
        <translation type="vanished">Close</translation>
    </message>
    <message>
        <source>O altă instanță rulează deja, iar driverul fiscal continuă să funcționeze în fundal.</source>
        <translation>Another instance is already running, and the fiscal driver keeps working in the background.</translation>
    </message>
    <message>
        <source>Pentru a deschide interfața existentă, folosește pictograma Tallomer din zona de notificări, lângă ceas.</source>
        <translation>To open the existing window, use the Tallomer icon in the notification area, next to the clock.</translation>
    </message>
    <message>
        <source>Am înțeles</source>
        <translation type="vanished">Got it</translation>
    </message>
    <message>
        <source>Tallomer se închide</source>
        <translation>Tallomer is closing</translation>
    </message>
    <message>
        <source>Instanța pornită așteaptă ca imprimantele să termine de printat și apoi se închide.</source>
        <translation>The running instance waits for the printers to finish printing and then closes.</translation>
    </message>
    <message>
        <source>Porniți din nou Tallomer după ce aplicația s-a închis.</source>
        <translation>Start Tallomer again once the application has closed.</translation>
    </message>
</context>
<context>
    <name>StartupNotice</name>
    <message>
        <source>Închide</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Am înțeles</source>
        <translation>Got it</translation>
    </message>
</context>
<context>
    <name>StatusPrinter</name>
    <message>
        <source>Adaugă
Numerar</source>
        <translation>Add
Cash</translation>
    </message>
    <message>
        <source>Status imprimantă</source>
        <translation>Printer status</translation>
    </message>
    <message>
        <source>Comanda de recuperare a fost solicitată. Verificați rezultatul și documentul tipărit înainte de o nouă operație; acțiunile de recuperare rămân dezactivate în această pagină.</source>
        <translation>The recovery command was requested. Check the result and the printed document before a new operation; the recovery actions stay disabled on this page.</translation>
    </message>
    <message>
        <source>Hârtia lipsește. Schimbați rola; se verifică reluarea…</source>
        <translation>The paper is out. Change the roll; checking the resume…</translation>
    </message>
    <message>
        <source>Comunicare cu imprimanta…</source>
        <translation>Communicating with the printer…</translation>
    </message>
    <message>
        <source>Închide bonul nefiscal deschis pe această imprimantă</source>
        <translation>Close the non-fiscal receipt open on this printer</translation>
    </message>
    <message>
        <source>Starea bonului nu este confirmată. Trimite anularea numai după verificarea aparatului și a documentului tipărit</source>
        <translation>The receipt status is not confirmed. Send the cancellation only after checking the device and the printed document</translation>
    </message>
    <message>
        <source>Anulează bonul fiscal deschis pe această imprimantă</source>
        <translation>Cancel the fiscal receipt open on this printer</translation>
    </message>
    <message>
        <source>Nu există un bon deschis care poate fi anulat</source>
        <translation>There is no open receipt that can be cancelled</translation>
    </message>
    <message>
        <source>Rezolvă erorile înainte de a încărca logo</source>
        <translation>Resolve the errors before uploading a logo</translation>
    </message>
    <message>
        <source>Răspunsul serviciului Android nu este valid.</source>
        <translation>The Android service&apos;s response is not valid.</translation>
    </message>
    <message>
        <source>Serviciul Android a răspuns cu HTTP %1.</source>
        <translation>The Android service answered with HTTP %1.</translation>
    </message>
    <message>
        <source>Ce puteți verifica</source>
        <translation>What you can check</translation>
    </message>
    <message>
        <source>Erori imprimantă</source>
        <translation>Printer errors</translation>
    </message>
    <message>
        <source>Aceste probleme trebuie rezolvate înainte de continuare.</source>
        <translation>These problems must be resolved before continuing.</translation>
    </message>
    <message>
        <source>Avertizări imprimantă</source>
        <translation>Printer warnings</translation>
    </message>
    <message>
        <source>Bon deschis: verificați documentul înainte de o nouă operație.</source>
        <translation>Open receipt: check the document before a new operation.</translation>
    </message>
    <message>
        <source>Imprimanta poate continua, dar necesită atenție.</source>
        <translation>The printer can continue, but needs attention.</translation>
    </message>
    <message>
        <source>Se verifică imprimanta</source>
        <translation>Checking the printer</translation>
    </message>
    <message>
        <source>Status în regulă</source>
        <translation>Status OK</translation>
    </message>
    <message>
        <source>Starea este citită din serviciul Android Tallomer.</source>
        <translation>The status is read from the Tallomer Android service.</translation>
    </message>
    <message>
        <source>Imprimanta este disponibilă pentru operare.</source>
        <translation>The printer is ready for use.</translation>
    </message>
    <message>
        <source>Așteptați răspunsul imprimantei fără a bloca interfața.</source>
        <translation>Wait for the printer&apos;s answer without blocking the interface.</translation>
    </message>
    <message>
        <source>Nu sunt raportate erori sau avertizări.</source>
        <translation>No errors or warnings are reported.</translation>
    </message>
    <message>
        <source>Ultima verificare: %1</source>
        <translation>Last check: %1</translation>
    </message>
    <message>
        <source>Operație în curs…</source>
        <translation>Operation in progress…</translation>
    </message>
    <message>
        <source>Ultima operație: %1</source>
        <translation>Last operation: %1</translation>
    </message>
    <message>
        <source>Raport X</source>
        <translation>X report</translation>
    </message>
    <message>
        <source>Emite raportul X fără închiderea zilei fiscale</source>
        <translation>Issues the X report without closing the fiscal day</translation>
    </message>
    <message>
        <source>Raport Z</source>
        <translation>Z report</translation>
    </message>
    <message>
        <source>Emite raportul Z și închide ziua fiscală</source>
        <translation>Issues the Z report and closes the fiscal day</translation>
    </message>
    <message>
        <source>Raport Dep.</source>
        <translation>Dept. report</translation>
    </message>
    <message>
        <source>Emite raportul pe departamente</source>
        <translation>Issues the department report</translation>
    </message>
    <message>
        <source>Raport ECR</source>
        <translation>ECR report</translation>
    </message>
    <message>
        <source>Emite raportul ECR</source>
        <translation>Issues the ECR report</translation>
    </message>
    <message>
        <source>Grupe Art.</source>
        <translation>Item groups</translation>
    </message>
    <message>
        <source>Emite raportul pe grupe de articole</source>
        <translation>Issues the item group report</translation>
    </message>
    <message>
        <source>Fiscal Per.</source>
        <translation>Periodic fiscal</translation>
    </message>
    <message>
        <source>Emite raportul fiscal pentru un interval</source>
        <translation>Issues the fiscal report for a period</translation>
    </message>
    <message>
        <source>Înregistrează o intrare de numerar în sertar</source>
        <translation>Records cash put into the drawer</translation>
    </message>
    <message>
        <source>Retragere
Numerar</source>
        <translation>Withdraw
Cash</translation>
    </message>
    <message>
        <source>Înregistrează o ieșire de numerar din sertar</source>
        <translation>Records cash taken out of the drawer</translation>
    </message>
    <message>
        <source>Importă
Logo</source>
        <translation>Import
Logo</translation>
    </message>
    <message>
        <source>Pregătește și încarcă logo-ul în imprimantă</source>
        <translation>Prepares and uploads the logo to the printer</translation>
    </message>
    <message>
        <source>Text pe
bon</source>
        <translation>Text on
receipt</translation>
    </message>
    <message>
        <source>Închide
Bon</source>
        <translation>Close
Receipt</translation>
    </message>
    <message>
        <source>Anulează
Bon</source>
        <translation>Cancel
Receipt</translation>
    </message>
    <message>
        <source>Finalizează
Numerar</source>
        <translation>Finish
Cash</translation>
    </message>
    <message>
        <source>Trimite plata finală în numerar pentru suma rămasă. Verificați întâi suma pe aparat; nu este doar o închidere tehnică</source>
        <translation>Sends the final cash payment for the remaining amount. Check the amount on the device first; this is not just a technical close</translation>
    </message>
    <message>
        <source>Test
Conexiune</source>
        <translation>Test
Connection</translation>
    </message>
    <message>
        <source>Verifică manual conexiunea cu imprimanta</source>
        <translation>Checks the connection with the printer by hand</translation>
    </message>
    <message>
        <source>Confirmare raport Z</source>
        <translation>Confirm Z report</translation>
    </message>
    <message>
        <source>Raportul Z va închide ziua fiscală pe imprimanta %1. Continuați?</source>
        <translation>The Z report will close the fiscal day on printer %1. Continue?</translation>
    </message>
    <message>
        <source>Emite raport Z</source>
        <translation>Issue Z report</translation>
    </message>
    <message>
        <source>Renunță</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Confirmare anulare bon</source>
        <translation>Confirm receipt cancellation</translation>
    </message>
    <message>
        <source>Starea bonului pe imprimanta %1 nu este confirmată. Anularea va fi trimisă către aparat și poate anula bonul rămas deschis.

Verificați întâi aparatul și documentul tipărit. Dacă bonul a fost deja închis, nu trimiteți comanda. Continuați?</source>
        <translation>The receipt status on printer %1 is not confirmed. The cancellation will be sent to the device and may cancel the receipt left open.

Check the device and the printed document first. If the receipt was already closed, do not send the command. Continue?</translation>
    </message>
    <message>
        <source>Bonul fiscal deschis pe imprimanta %1 va fi anulat. Continuați?</source>
        <translation>The fiscal receipt open on printer %1 will be cancelled. Continue?</translation>
    </message>
    <message>
        <source>Anulează bonul</source>
        <translation>Cancel the receipt</translation>
    </message>
    <message>
        <source>Confirmare finalizare cu numerar</source>
        <translation>Confirm finishing with cash</translation>
    </message>
    <message>
        <source>Imprimanta %1 va primi o comandă de plată finală în numerar pentru diferența rămasă pe bon. Aceasta poate încasa suma afișată de aparat; nu este doar o închidere tehnică.

Verificați suma de pe aparat și documentul tipărit. Nu trimiteți comanda dacă plata a fost deja înregistrată.</source>
        <translation>Printer %1 will receive a final cash payment command for the difference left on the receipt. This may collect the amount shown by the device; it is not just a technical close.

Check the amount on the device and the printed document. Do not send the command if the payment was already recorded.</translation>
    </message>
    <message>
        <source>

Partener nu confirmă prin status dacă bonul este deschis.</source>
        <translation>

Partner does not confirm through its status whether the receipt is open.</translation>
    </message>
    <message>
        <source>Trimite plata în numerar</source>
        <translation>Send the cash payment</translation>
    </message>
    <message>
        <source>Confirmare închidere bon</source>
        <translation>Confirm closing the receipt</translation>
    </message>
    <message>
        <source>Bonul nefiscal deschis pe imprimanta %1 va fi închis. Verificați mai întâi ce s-a tipărit deja. Continuați?</source>
        <translation>The non-fiscal receipt open on printer %1 will be closed. First check what has already been printed. Continue?</translation>
    </message>
    <message>
        <source>Închide bonul</source>
        <translation>Close the receipt</translation>
    </message>
    <message>
        <source>Confirmare remediere</source>
        <translation>Confirm the fix</translation>
    </message>
    <message>
        <source>Testul de conexiune a reușit, dar nu poate confirma dacă bonul este închis. Dacă ați verificat imprimanta și documentul tipărit și problema este rezolvată, puteți închide această alertă.

Fișierul de răspuns și bonul eșuat rămân în istoric. O eroare nouă va fi afișată din nou.</source>
        <translation>The connection test succeeded, but it cannot confirm whether the receipt is closed. If you have checked the printer and the printed document and the problem is resolved, you can close this alert.

The response file and the failed receipt stay in the history. A new error will be shown again.</translation>
    </message>
    <message>
        <source>Marchează rezolvată</source>
        <translation>Mark as resolved</translation>
    </message>
    <message>
        <source>Păstrează eroarea</source>
        <translation>Keep the error</translation>
    </message>
    <message>
        <source>Adăugare numerar</source>
        <translation>Add cash</translation>
    </message>
    <message>
        <source>Retragere numerar</source>
        <translation>Withdraw cash</translation>
    </message>
    <message>
        <source>Adaugă</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Retrage</source>
        <translation>Withdraw</translation>
    </message>
    <message>
        <source>Introduceți suma care intră în sertarul casei.</source>
        <translation>Enter the amount going into the till drawer.</translation>
    </message>
    <message>
        <source>Introduceți suma care iese din sertarul casei.</source>
        <translation>Enter the amount taken out of the till drawer.</translation>
    </message>
    <message>
        <source>Datele nu pot fi mai mari decât ziua de azi.</source>
        <translation>The dates cannot be later than today.</translation>
    </message>
    <message>
        <source>Data de început nu poate fi după data de sfârșit.</source>
        <translation>The start date cannot be after the end date.</translation>
    </message>
    <message>
        <source>Raport pe interval</source>
        <translation>Period report</translation>
    </message>
    <message>
        <source>Tip Raport:</source>
        <translation>Report type:</translation>
    </message>
    <message>
        <source>Scurt</source>
        <translation>Short</translation>
    </message>
    <message>
        <source>Detaliat</source>
        <translation>Detailed</translation>
    </message>
    <message>
        <source>Dată început</source>
        <translation>Start date</translation>
    </message>
    <message>
        <source>Dată sfârșit</source>
        <translation>End date</translation>
    </message>
    <message>
        <source>Execută</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>Alegeți imaginea</source>
        <translation>Choose the image</translation>
    </message>
    <message>
        <source>Importă logo</source>
        <translation>Import logo</translation>
    </message>
    <message>
        <source>Ajustați imaginea înainte de încărcarea în imprimanta fiscală.</source>
        <translation>Adjust the image before uploading it to the fiscal printer.</translation>
    </message>
    <message>
        <source>Tip Rolă:</source>
        <translation>Roll type:</translation>
    </message>
    <message>
        <source>Aliniere:</source>
        <translation>Alignment:</translation>
    </message>
    <message>
        <source>Mărime:</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>Scară de gri:</source>
        <translation>Greyscale:</translation>
    </message>
    <message>
        <source>Limită:</source>
        <translation>Threshold:</translation>
    </message>
    <message>
        <source>Umple:</source>
        <translation>Fill:</translation>
    </message>
    <message>
        <source>Spațiu Jos:</source>
        <translation>Bottom space:</translation>
    </message>
    <message>
        <source>Previzualizare</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Încarcă logo</source>
        <translation>Upload logo</translation>
    </message>
    <message>
        <source>S</source>
        <translation>L</translation>
    </message>
    <message>
        <source>C</source>
        <translation>C</translation>
    </message>
    <message>
        <source>D</source>
        <translation>R</translation>
    </message>
</context>
<context>
    <name>TallomerApiDocs</name>
    <message>
        <source>Documentație API Tallomer</source>
        <translation>Tallomer API documentation</translation>
    </message>
    <message>
        <source>Canalul este dezactivat. Activează-l din Setări → Integrare și comunicație.</source>
        <translation>The channel is turned off. Turn it on in Settings → Integration and communication.</translation>
    </message>
    <message>
        <source>Atenție: butonul execută o operație reală pe imprimanta selectată.</source>
        <translation>Warning: the button runs a real operation on the selected printer.</translation>
    </message>
    <message>
        <source>Serviciul Tallomer nu rulează sau nu este disponibil.</source>
        <translation>The Tallomer service is not running or is not available.</translation>
    </message>
    <message>
        <source>Canalul este dezactivat din setările driverului</source>
        <translation>The channel is turned off in the driver settings</translation>
    </message>
    <message>
        <source>Execută exemplul prin canalul selectat</source>
        <translation>Run the example through the selected channel</translation>
    </message>
    <message>
        <source>Serviciul Tallomer nu este disponibil</source>
        <translation>The Tallomer service is not available</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Citește starea curentă a imprimantei selectate.</source>
        <translation>Reads the current status of the selected printer.</translation>
    </message>
    <message>
        <source>Tipărire și operații</source>
        <translation>Printing and operations</translation>
    </message>
    <message>
        <source>Execută una dintre comenzile JSON Tallomer: bon fiscal sau nefiscal, raport, monetar ori anulare bon.</source>
        <translation>Runs one of the Tallomer JSON commands: fiscal or non-fiscal receipt, report, adding or withdrawing cash, or receipt cancellation.</translation>
    </message>
    <message>
        <source>Status imprimantă</source>
        <translation>Printer status</translation>
    </message>
    <message>
        <source>Raport X</source>
        <translation>X report</translation>
    </message>
    <message>
        <source>Raport Z</source>
        <translation>Z report</translation>
    </message>
    <message>
        <source>Raport ECR</source>
        <translation>ECR report</translation>
    </message>
    <message>
        <source>Raport departamente</source>
        <translation>Department report</translation>
    </message>
    <message>
        <source>Raport grupe articole</source>
        <translation>Item group report</translation>
    </message>
    <message>
        <source>Raport fiscal periodic Datecs</source>
        <translation>Datecs periodic fiscal report</translation>
    </message>
    <message>
        <source>Adăugare numerar cu explicație</source>
        <translation>Add cash with a note</translation>
    </message>
    <message>
        <source>Adăugare numerar fără explicație</source>
        <translation>Add cash without a note</translation>
    </message>
    <message>
        <source>Retragere numerar cu explicație</source>
        <translation>Withdraw cash with a note</translation>
    </message>
    <message>
        <source>Retragere numerar fără explicație</source>
        <translation>Withdraw cash without a note</translation>
    </message>
    <message>
        <source>Anulare bon fiscal</source>
        <translation>Fiscal receipt cancellation</translation>
    </message>
    <message>
        <source>Închidere bon nefiscal deschis</source>
        <translation>Closing an open non-fiscal receipt</translation>
    </message>
    <message>
        <source>Bon fiscal simplu</source>
        <translation>Simple fiscal receipt</translation>
    </message>
    <message>
        <source>Bon fiscal cu cod fiscal client</source>
        <translation>Fiscal receipt with the customer&apos;s tax ID</translation>
    </message>
    <message>
        <source>Emite un bon fiscal cu identificarea fiscală a clientului; nu înlocuiește factura emisă de aplicația de gestiune.</source>
        <translation>Issues a fiscal receipt with the customer&apos;s tax identification; it does not replace the invoice issued by the management software.</translation>
    </message>
    <message>
        <source>Bon fiscal cu mai multe cote TVA</source>
        <translation>Fiscal receipt with several VAT rates</translation>
    </message>
    <message>
        <source>Bon fiscal cu plată numerar și rest</source>
        <translation>Fiscal receipt with cash payment and change</translation>
    </message>
    <message>
        <source>Bon fiscal cu mai multe metode de plată</source>
        <translation>Fiscal receipt with several payment methods</translation>
    </message>
    <message>
        <source>Bon fiscal cu discount procentual pe produs</source>
        <translation>Fiscal receipt with a percentage discount on an item</translation>
    </message>
    <message>
        <source>Bon fiscal cu discount valoric pe subtotal</source>
        <translation>Fiscal receipt with an amount discount on the subtotal</translation>
    </message>
    <message>
        <source>Bon fiscal cu majorare valorică pe produs</source>
        <translation>Fiscal receipt with an amount surcharge on an item</translation>
    </message>
    <message>
        <source>Bon fiscal cu majorare procentuală pe subtotal</source>
        <translation>Fiscal receipt with a percentage surcharge on the subtotal</translation>
    </message>
    <message>
        <source>Bon fiscal cu subtotal intermediar</source>
        <translation>Fiscal receipt with an intermediate subtotal</translation>
    </message>
    <message>
        <source>Bon fiscal cu text formatat</source>
        <translation>Fiscal receipt with formatted text</translation>
    </message>
    <message>
        <source>Bon fiscal cu EAN-13</source>
        <translation>Fiscal receipt with EAN-13</translation>
    </message>
    <message>
        <source>Bon fiscal cu Code 128</source>
        <translation>Fiscal receipt with Code 128</translation>
    </message>
    <message>
        <source>Bon nefiscal simplu</source>
        <translation>Simple non-fiscal receipt</translation>
    </message>
    <message>
        <source>Bon nefiscal tip voucher cu cod de bare</source>
        <translation>Non-fiscal voucher receipt with a barcode</translation>
    </message>
    <message>
        <source>Factură / proformă — copie nefiscală</source>
        <translation>Invoice / pro forma — non-fiscal copy</translation>
    </message>
    <message>
        <source>Exemplu informativ. Factura legală trebuie emisă și numerotată de aplicația de facturare.</source>
        <translation>For information only. The legal invoice must be issued and numbered by the invoicing software.</translation>
    </message>
    <message>
        <source>Comandă client — document nefiscal</source>
        <translation>Customer order — non-fiscal document</translation>
    </message>
    <message>
        <source>Chitanță — copie nefiscală</source>
        <translation>Cash receipt — non-fiscal copy</translation>
    </message>
    <message>
        <source>Exemplu de tipărire; seria, numărul și înregistrarea chitanței aparțin aplicației emitente.</source>
        <translation>Printing example; the cash receipt&apos;s series, number and record belong to the issuing software.</translation>
    </message>
    <message>
        <source>Aviz de însoțire — copie nefiscală</source>
        <translation>Delivery note — non-fiscal copy</translation>
    </message>
    <message>
        <source>Notă de plată — document nefiscal</source>
        <translation>Bill — non-fiscal document</translation>
    </message>
    <message>
        <source>Tichet service — document nefiscal</source>
        <translation>Service ticket — non-fiscal document</translation>
    </message>
    <message>
        <source>Rute disponibile</source>
        <translation>Available routes</translation>
    </message>
    <message>
        <source>Rută API</source>
        <translation>API route</translation>
    </message>
    <message>
        <source>Imprimantă configurată</source>
        <translation>Configured printer</translation>
    </message>
    <message>
        <source>Exemplu</source>
        <translation>Example</translation>
    </message>
    <message>
        <source>Server local: http://127.0.0.1:%1</source>
        <translation>Local server: http://127.0.0.1:%1</translation>
    </message>
    <message>
        <source>Cerere JSON</source>
        <translation>JSON request</translation>
    </message>
    <message>
        <source>Copiază cererea JSON</source>
        <translation>Copy the JSON request</translation>
    </message>
    <message>
        <source>Copiază</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Se trimite…</source>
        <translation>Sending…</translation>
    </message>
    <message>
        <source>Trimite exemplul</source>
        <translation>Send the example</translation>
    </message>
    <message>
        <source>Trimite către imprimanta reală</source>
        <translation>Send to the real printer</translation>
    </message>
    <message>
        <source>Răspuns</source>
        <translation>Response</translation>
    </message>
    <message>
        <source>Răspunsul serverului va apărea aici.</source>
        <translation>The server&apos;s response will appear here.</translation>
    </message>
</context>
<context>
    <name>ThemeSelector</name>
    <message>
        <source>Clasică</source>
        <translation>Classic</translation>
    </message>
    <message>
        <source>Alb și gri</source>
        <translation>White and grey</translation>
    </message>
    <message>
        <source>Albastră</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Tema Orvane</source>
        <translation>Orvane theme</translation>
    </message>
    <message>
        <source>Întunecată</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>Pentru lumină redusă</source>
        <translation>For low light</translation>
    </message>
</context>
<context>
    <name>TrayMenu</name>
    <message>
        <source>DRIVER IMPRIMANTE</source>
        <translation>PRINTER DRIVER</translation>
    </message>
    <message>
        <source>Update %1</source>
        <translation>Update %1</translation>
    </message>
    <message>
        <source>Deschide actualizările</source>
        <translation>Open updates</translation>
    </message>
    <message>
        <source>Arată aplicația</source>
        <translation>Show the application</translation>
    </message>
    <message>
        <source>Administrare imprimante fiscale</source>
        <translation>Fiscal printer management</translation>
    </message>
    <message>
        <source>Închide aplicația</source>
        <translation>Close the application</translation>
    </message>
    <message>
        <source>Oprește driverul Tallomer</source>
        <translation>Stops the Tallomer driver</translation>
    </message>
</context>
<context>
    <name>UpdateCard</name>
    <message>
        <source>Actualizări</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>Versiune instalată: %1</source>
        <translation>Installed version: %1</translation>
    </message>
    <message>
        <source>Verifică</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>Verifică acum</source>
        <translation>Check now</translation>
    </message>
    <message>
        <source>Verifică manual dacă există o versiune nouă</source>
        <translation>Check manually for a new version</translation>
    </message>
    <message>
        <source>Descarcă</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Descarcă pachetul și verifică integritatea SHA-256</source>
        <translation>Download the package and verify its SHA-256 checksum</translation>
    </message>
    <message>
        <source>Instalează APK</source>
        <translation>Install APK</translation>
    </message>
    <message>
        <source>Instalează și repornește</source>
        <translation>Install and restart</translation>
    </message>
    <message>
        <source>Așteaptă operațiile în curs și deschide instalarea Android</source>
        <translation>Waits for running operations, then opens the Android installer</translation>
    </message>
    <message>
        <source>Așteaptă operațiile în curs, aplică actualizarea și repornește Tallomer</source>
        <translation>Waits for running operations, applies the update and restarts Tallomer</translation>
    </message>
    <message>
        <source>Pachet local…</source>
        <translation>Local package…</translation>
    </message>
    <message>
        <source>Selectează manual un pachet ZIP pentru Linux</source>
        <translation>Select a ZIP package for Linux manually</translation>
    </message>
    <message>
        <source>Selectează manual un pachet ZIP pentru macOS</source>
        <translation>Select a ZIP package for macOS manually</translation>
    </message>
    <message>
        <source>Selectează manual un pachet ZIP sau un setup</source>
        <translation>Select a ZIP package or a setup file manually</translation>
    </message>
    <message>
        <source>Verifică automat actualizările</source>
        <translation>Check for updates automatically</translation>
    </message>
    <message>
        <source>Serviciul Tallomer verifică în fundal chiar dacă interfața este închisă.</source>
        <translation>The Tallomer service checks in the background even when the interface is closed.</translation>
    </message>
    <message>
        <source>Verificarea se face în fundal, fără a întrerupe imprimarea.</source>
        <translation>The check runs in the background without interrupting printing.</translation>
    </message>
    <message>
        <source>Descarcă automat pachetul</source>
        <translation>Download the package automatically</translation>
    </message>
    <message>
        <source>Serviciul descarcă și verifică APK-ul; instalarea rămâne întotdeauna manuală.</source>
        <translation>The service downloads and verifies the APK; installing always stays manual.</translation>
    </message>
    <message>
        <source>Instalarea rămâne manuală până când activezi și opțiunea următoare.</source>
        <translation>Installing stays manual until you also turn on the next option.</translation>
    </message>
    <message>
        <source>Notifică atunci când actualizarea este pregătită</source>
        <translation>Notify when the update is ready</translation>
    </message>
    <message>
        <source>Instalează automat după terminarea operațiilor</source>
        <translation>Install automatically once operations finish</translation>
    </message>
    <message>
        <source>Notificarea deschide Tallomer. Instalarea pornește numai după ce apeși explicit Instalează APK.</source>
        <translation>The notification opens Tallomer. Installing starts only after you press Install APK yourself.</translation>
    </message>
    <message>
        <source>Tallomer intră în mentenanță, așteaptă imprimările active și apoi repornește.</source>
        <translation>Tallomer enters maintenance, waits for active print jobs and then restarts.</translation>
    </message>
    <message>
        <source>Ultima verificare: %1 · interval: %2 ore</source>
        <translation>Last check: %1 · interval: %2 hours</translation>
    </message>
    <message>
        <source>Selectează pachetul de actualizare</source>
        <translation>Select the update package</translation>
    </message>
    <message>
        <source>Pachete Linux (*.zip)</source>
        <translation>Linux packages (*.zip)</translation>
    </message>
    <message>
        <source>Pachete macOS (*.zip)</source>
        <translation>macOS packages (*.zip)</translation>
    </message>
    <message>
        <source>Pachete Android (*.apk)</source>
        <translation>Android packages (*.apk)</translation>
    </message>
    <message>
        <source>Pachete de actualizare (*.zip *.exe)</source>
        <translation>Update packages (*.zip *.exe)</translation>
    </message>
</context>
<context>
    <name>UpdateService</name>
    <message>
        <source>Această instalare este administrată de managerul de pachete. Instalează o versiune nouă folosind pachetul .deb sau .rpm corespunzător; actualizarea din Tallomer este dezactivată.</source>
        <translation>This installation is managed by the package manager. Install a new version with the matching .deb or .rpm package; updating from Tallomer is turned off.</translation>
    </message>
    <message>
        <source>Niciodată</source>
        <translation>Never</translation>
    </message>
    <message>
        <source>Actualizează Tallomer printr-un pachet .deb nou (de exemplu: sudo apt install ./tallomer-gui_versiune_arm64.deb).</source>
        <translation>Update Tallomer with a new .deb package (for example: sudo apt install ./tallomer-gui_version_arm64.deb).</translation>
    </message>
    <message>
        <source>Adresa manifestului de actualizare nu este configurată corect.</source>
        <translation>The update manifest address is not configured correctly.</translation>
    </message>
    <message>
        <source>Se verifică actualizările…</source>
        <translation>Checking for updates…</translation>
    </message>
    <message>
        <source>serverul a redirecționat cererea către o adresă nesigură</source>
        <translation>the server redirected the request to an unsafe address</translation>
    </message>
    <message>
        <source>serverul nu a răspuns în timp util</source>
        <translation>the server did not answer in time</translation>
    </message>
    <message>
        <source>Verificarea actualizărilor a eșuat: %1</source>
        <translation>Checking for updates failed: %1</translation>
    </message>
    <message>
        <source>Manifestul Linux trebuie să indice un ZIP pentru %1.</source>
        <translation>The Linux manifest must point to a ZIP for %1.</translation>
    </message>
    <message>
        <source>Actualizarea obligatorie %1 este disponibilă.</source>
        <translation>The mandatory update %1 is available.</translation>
    </message>
    <message>
        <source>Versiunea %1 este disponibilă.</source>
        <translation>Version %1 is available.</translation>
    </message>
    <message>
        <source>Ai instalată cea mai recentă versiune.</source>
        <translation>You have the latest version installed.</translation>
    </message>
    <message>
        <source>Manifestul de actualizare nu este JSON valid.</source>
        <translation>The update manifest is not valid JSON.</translation>
    </message>
    <message>
        <source>Pachetul nu este destinat aplicației Tallomer.</source>
        <translation>The package is not meant for the Tallomer application.</translation>
    </message>
    <message>
        <source>Versiunea din manifest trebuie să aibă formatul major.minor, de exemplu 3.6.</source>
        <translation>The version in the manifest must have the form major.minor, for example 3.6.</translation>
    </message>
    <message>
        <source>Tipul pachetului de actualizare nu este acceptat.</source>
        <translation>The update package type is not supported.</translation>
    </message>
    <message>
        <source>Adresa pachetului de actualizare trebuie să folosească HTTPS.</source>
        <translation>The update package address must use HTTPS.</translation>
    </message>
    <message>
        <source>Manifestul nu conține un SHA-256 valid.</source>
        <translation>The manifest does not contain a valid SHA-256.</translation>
    </message>
    <message>
        <source>Dimensiunea pachetului din manifest este invalidă.</source>
        <translation>The package size in the manifest is invalid.</translation>
    </message>
    <message>
        <source>Directorul pentru actualizări nu poate fi creat.</source>
        <translation>The updates folder cannot be created.</translation>
    </message>
    <message>
        <source>Pachetul nu poate fi salvat: %1</source>
        <translation>The package cannot be saved: %1</translation>
    </message>
    <message>
        <source>Se descarcă versiunea %1…</source>
        <translation>Downloading version %1…</translation>
    </message>
    <message>
        <source>Dimensiunea pachetului descărcat nu corespunde manifestului.</source>
        <translation>The size of the downloaded package does not match the manifest.</translation>
    </message>
    <message>
        <source>Descărcarea actualizării a eșuat: %1</source>
        <translation>Downloading the update failed: %1</translation>
    </message>
    <message>
        <source>Pachetul descărcat nu a putut fi finalizat.</source>
        <translation>The downloaded package could not be finished.</translation>
    </message>
    <message>
        <source>Versiunea %1 este pregătită pentru instalare.</source>
        <translation>Version %1 is ready to be installed.</translation>
    </message>
    <message>
        <source>SHA-256 al pachetului nu corespunde manifestului.</source>
        <translation>The package&apos;s SHA-256 does not match the manifest.</translation>
    </message>
    <message>
        <source>Fișierul descărcat nu poate fi citit: %1</source>
        <translation>The downloaded file cannot be read: %1</translation>
    </message>
    <message>
        <source>Nu s-a putut calcula SHA-256 pentru pachet.</source>
        <translation>The SHA-256 of the package could not be computed.</translation>
    </message>
    <message>
        <source>Această instalare se actualizează printr-un pachet .deb, nu printr-un ZIP local.</source>
        <translation>This installation is updated with a .deb package, not with a local ZIP.</translation>
    </message>
    <message>
        <source>Pachetul local selectat nu există.</source>
        <translation>The selected local package does not exist.</translation>
    </message>
    <message>
        <source>Selectează o arhivă ZIP pentru Linux.</source>
        <translation>Select a ZIP archive for Linux.</translation>
    </message>
    <message>
        <source>pachet local</source>
        <translation>local package</translation>
    </message>
    <message>
        <source>Pachetul local este pregătit pentru instalare.</source>
        <translation>The local package is ready to be installed.</translation>
    </message>
    <message>
        <source>Această instalare se actualizează printr-un pachet .deb.</source>
        <translation>This installation is updated with a .deb package.</translation>
    </message>
    <message>
        <source>Nu există un pachet pregătit pentru instalare.</source>
        <translation>There is no package ready to be installed.</translation>
    </message>
    <message>
        <source>Tallomer se pregătește pentru actualizare.</source>
        <translation>Tallomer is getting ready for the update.</translation>
    </message>
    <message>
        <source>Actualizarea așteaptă terminarea operațiilor fiscale în curs.</source>
        <translation>The update waits for the running fiscal operations to end.</translation>
    </message>
    <message>
        <source>Imprimantele nu au terminat operațiile în timpul de așteptare; actualizarea nu a fost instalată.</source>
        <translation>The printers did not finish their operations within the waiting time; the update was not installed.</translation>
    </message>
    <message>
        <source>Instalarea a fost anulată; pachetul rămâne pregătit pentru instalare.</source>
        <translation>The installation was cancelled; the package stays ready to be installed.</translation>
    </message>
    <message>
        <source>Actualizarea Linux necesită o arhivă ZIP.</source>
        <translation>The Linux update needs a ZIP archive.</translation>
    </message>
    <message>
        <source>Directorul aplicației nu poate fi modificat. Instalează actualizarea manual.</source>
        <translation>The application folder cannot be changed. Install the update manually.</translation>
    </message>
    <message>
        <source>Componenta TallomerUpdater lipsește din aplicație.</source>
        <translation>The TallomerUpdater component is missing from the application.</translation>
    </message>
    <message>
        <source>Pachetul pregătit nu mai trece verificarea de integritate.</source>
        <translation>The prepared package no longer passes the integrity check.</translation>
    </message>
    <message>
        <source>Procesul de actualizare nu a putut fi pornit.</source>
        <translation>The update process could not be started.</translation>
    </message>
    <message>
        <source>Tallomer se închide pentru aplicarea actualizării.</source>
        <translation>Tallomer is closing to apply the update.</translation>
    </message>
    <message>
        <source>Actualizarea la versiunea %1 a fost aplicată cu succes.</source>
        <translation>The update to version %1 was applied successfully.</translation>
    </message>
    <message>
        <source>Ultima actualizare nu a putut fi aplicată.</source>
        <translation>The last update could not be applied.</translation>
    </message>
    <message>
        <source>Manifestul de actualizare depășește limita de %1 bytes.</source>
        <translation>The update manifest exceeds the limit of %1 bytes.</translation>
    </message>
    <message>
        <source>Actualizările automate nu sunt configurate.</source>
        <translation>Automatic updates are not configured.</translation>
    </message>
</context>
<context>
    <name>VatSettings</name>
    <message>
        <source>Cote TVA</source>
        <translation>VAT rates</translation>
    </message>
    <message>
        <source>Asocierea valorilor din integrare cu opțiunile imprimantei. Codurile imprimantei nu se modifică.</source>
        <translation>Mapping of the integration&apos;s values to the printer&apos;s options. The printer&apos;s codes are not changed.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Driver imprimante fiscale</source>
        <translation>Fiscal printer driver</translation>
    </message>
    <message>
        <source>Pasul %1 din %2</source>
        <translation>Step %1 of %2</translation>
    </message>
    <message>
        <source>Versiunea %1 este disponibilă.</source>
        <translation>Version %1 is available.</translation>
    </message>
    <message>
        <source>Actualizare Tallomer</source>
        <translation>Tallomer update</translation>
    </message>
    <message>
        <source>Înapoi</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Setări driver</source>
        <translation>Driver settings</translation>
    </message>
    <message>
        <source>Versiunea %1 · Deschide istoricul versiunilor</source>
        <translation>Version %1 · Open the version history</translation>
    </message>
    <message>
        <source>Adaugă imprimantă</source>
        <translation>Add printer</translation>
    </message>
    <message>
        <source>Șterge imprimanta</source>
        <translation>Delete printer</translation>
    </message>
    <message>
        <source>Înainte</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Ajutor și documentație API Tallomer</source>
        <translation>Tallomer help and API documentation</translation>
    </message>
    <message>
        <source>Audit operații</source>
        <translation>Operations audit</translation>
    </message>
    <message>
        <source>Salvează</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Modificări nesalvate</source>
        <translation>Unsaved changes</translation>
    </message>
    <message>
        <source>Configurare nesalvată</source>
        <translation>Unsaved configuration</translation>
    </message>
    <message>
        <source>Tallomer
Driver imprimante fiscale</source>
        <translation>Tallomer
Fiscal printer driver</translation>
    </message>
    <message>
        <source>Aplicația asteaptă ca imprimantele să termine de printat</source>
        <translation>The application is waiting for the printers to finish printing</translation>
    </message>
    <message>
        <source>© 2026 Orvane. Toate drepturile rezervate.</source>
        <translation>© 2026 Orvane. All rights reserved.</translation>
    </message>
</context>
<context>
    <name>style</name>
    <message>
        <source>Tastatură</source>
        <translation>Keyboard</translation>
    </message>
</context>
</TS>
