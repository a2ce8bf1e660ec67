<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QKVTApplication</name>
    <message>
        <source>%1 %2%3 %4</source>
        <translation>%1 %2%3 %4</translation>
    </message>
    <message>
        <source>[NOTE] Open log for %1 on %2.</source>
        <translation>[NOTE] Protokoll für %1 geöffnet am %2.</translation>
    </message>
    <message>
        <source>[NOTE] Close log for %1 on %2.</source>
        <translation>[NOTE] Protokoll für %1 geschlossen am %2.</translation>
    </message>
    <message>
        <source>[ERROR] Unable to load internal translation file &quot;%1&quot;.</source>
        <translation>[ERROR] Die interne Übersetzungsdatei &quot;%1&quot; kann nicht geladen werden.</translation>
    </message>
</context>
<context>
    <name>QKVTLogView</name>
    <message>
        <source>text file (*.txt)</source>
        <translation>Textdatei (*.txt)</translation>
    </message>
    <message>
        <source>no lines of nothing</source>
        <translation>keine Zeilen</translation>
    </message>
    <message>
        <source>line %1-%2 of %3</source>
        <translation>Zeile %1-%2 von %3</translation>
    </message>
    <message>
        <source>expression found at line %1 of %2</source>
        <translation>Ausdruck gefunden in Zeile %1 von %2</translation>
    </message>
    <message>
        <source>expression not found starting from line %1</source>
        <translation>Ausdruck nicht gefunden ab Zeile %1</translation>
    </message>
    <message>
        <source>mouse button pressed at line %1 of %2</source>
        <translation>Maustaste gedrückt in Zeile %1 von %2</translation>
    </message>
</context>
<context>
    <name>QKVTMessenger</name>
    <message>
        <source>Messenger</source>
        <translation>Meldungen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Save As Text File ...</source>
        <translation>Als Textdatei speichern ...</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>line info</source>
        <translation>Zeileninfo</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Meldungen</translation>
    </message>
    <message>
        <source>Save Log Messages</source>
        <translation>Meldungen speichern</translation>
    </message>
</context>
<context>
    <name>T1diffWidget</name>
    <message>
        <source>HVN Zendiffo</source>
        <translation>HVN Zendiffo</translation>
    </message>
    <message>
        <source>Browse ...</source>
        <translation>Auswählen ...</translation>
    </message>
    <message>
        <source>Input second PS Type1 font</source>
        <translation>Zweiter PS-Type1-Font</translation>
    </message>
    <message>
        <source>Input first PS Type1 font</source>
        <translation>Erster PS-Type1-Font</translation>
    </message>
    <message>
        <source>Output log file</source>
        <translation>Ausgabe-Protokolldatei</translation>
    </message>
    <message>
        <source>Generate plot file(s) in</source>
        <translation>Plots erzeugen in</translation>
    </message>
    <message>
        <source>marks</source>
        <translation>Mark.</translation>
    </message>
    <message>
        <source>Character selection</source>
        <translation>Zeichenauswahl</translation>
    </message>
    <message>
        <source>All characters</source>
        <translation>Alle Zeichen</translation>
    </message>
    <message>
        <source>Single characters (comma-delimited)</source>
        <translation>Einzelne Zeichen (durch Komma getrennt)</translation>
    </message>
    <message>
        <source>Compare options</source>
        <translation>Vergleichsoptionen</translation>
    </message>
    <message>
        <source>Summary only</source>
        <translation>Nur Zusammenfassung</translation>
    </message>
    <message>
        <source>Ignore curves</source>
        <translation>Kurven ignorieren</translation>
    </message>
    <message>
        <source>Ignore control points</source>
        <translation>Ohne Kontrollpunkte</translation>
    </message>
    <message>
        <source>Compare all digs</source>
        <translation>Alle Punkte vergleichen</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Vergleichen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Select first T1/PFB font file to open</source>
        <translation>Ersten T1/PFB-Font zum Öffnen wählen</translation>
    </message>
    <message>
        <source>Select second T1/PFB font file to open</source>
        <translation>Zweiten T1/PFB-Font zum Öffnen wählen</translation>
    </message>
    <message>
        <source>All files (*);;</source>
        <translation>Alle Dateien (*);;</translation>
    </message>
    <message>
        <source>[NOTE] Open font file &quot;%1&quot;.</source>
        <translation>[NOTE] Fontdatei &quot;%1&quot; geöffnet.</translation>
    </message>
    <message>
        <source>Select text output file to open</source>
        <translation>Textausgabedatei wählen</translation>
    </message>
    <message>
        <source>Text files (*.txt);;</source>
        <translation>Textdateien (*.txt);;</translation>
    </message>
    <message>
        <source>Select output directory for plot files</source>
        <translation>Ausgabeverzeichnis für Plotdateien wählen</translation>
    </message>
    <message>
        <source>[ERROR] No name for first font specified !</source>
        <translation>[ERROR] Kein Name für den ersten Font angegeben !</translation>
    </message>
    <message>
        <source>[ERROR] No name for second font specified !</source>
        <translation>[ERROR] Kein Name für den zweiten Font angegeben !</translation>
    </message>
    <message>
        <source>[ERROR] No name for output log file specified !</source>
        <translation>[ERROR] Kein Name für die Ausgabe-Protokolldatei angegeben !</translation>
    </message>
    <message>
        <source>[ERROR] Output log file &quot;%1&quot; is the same file as font &quot;%2&quot; !</source>
        <translation>[ERROR] Die Ausgabe-Protokolldatei &quot;%1&quot; ist dieselbe Datei wie der Font &quot;%2&quot; !</translation>
    </message>
    <message>
        <source>[ERROR] No directory for plot files specified !</source>
        <translation>[ERROR] Kein Verzeichnis für Plotdateien angegeben !</translation>
    </message>
    <message>
        <source>[NOTE] Cannot plot marks if plotting is not selected !</source>
        <translation>[NOTE] Marken werden nur geplottet, wenn Plotten gewählt ist !</translation>
    </message>
    <message>
        <source>[ERROR] No characters specified !</source>
        <translation>[ERROR] Keine Zeichen angegeben !</translation>
    </message>
    <message>
        <source>[ERROR] Cannot write output log file &quot;%1&quot; !</source>
        <translation>[ERROR] Die Ausgabe-Protokolldatei &quot;%1&quot; kann nicht geschrieben werden !</translation>
    </message>
    <message>
        <source>[ERROR] Cannot open output log file &quot;%1&quot; !</source>
        <translation>[ERROR] Die Ausgabe-Protokolldatei &quot;%1&quot; kann nicht geöffnet werden !</translation>
    </message>
    <message>
        <source>[ERROR] The earlier output log file &quot;%1&quot; could not be written back either !</source>
        <translation>[ERROR] Auch die frühere Ausgabe-Protokolldatei &quot;%1&quot; konnte nicht zurückgeschrieben werden !</translation>
    </message>
    <message numerus="yes">
        <source>[ERROR] %n plot file(s) in &quot;%1&quot; could not be written !</source>
        <translation>
            <numerusform>[ERROR] %n Plotdatei in &quot;%1&quot; konnte nicht geschrieben werden !</numerusform>
            <numerusform>[ERROR] %n Plotdateien in &quot;%1&quot; konnten nicht geschrieben werden !</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>[NOTE] %n plot file(s) created in &quot;%1&quot;.</source>
        <translation>
            <numerusform>[NOTE] %n Plotdatei in &quot;%1&quot; erzeugt.</numerusform>
            <numerusform>[NOTE] %n Plotdateien in &quot;%1&quot; erzeugt.</numerusform>
        </translation>
    </message>
    <message>
        <source>[ERROR] The comparison stopped: the first font &quot;%1&quot; could not be read !</source>
        <translation>[ERROR] Der Vergleich wurde abgebrochen: die erste Schrift &quot;%1&quot; konnte nicht gelesen werden !</translation>
    </message>
    <message>
        <source>[ERROR] The comparison stopped: the first font &quot;%1&quot; could not be decrypted !</source>
        <translation>[ERROR] Der Vergleich wurde abgebrochen: die erste Schrift &quot;%1&quot; konnte nicht entschlüsselt werden !</translation>
    </message>
    <message>
        <source>[ERROR] The comparison stopped: the second font &quot;%1&quot; could not be read !</source>
        <translation>[ERROR] Der Vergleich wurde abgebrochen: die zweite Schrift &quot;%1&quot; konnte nicht gelesen werden !</translation>
    </message>
    <message>
        <source>[ERROR] The comparison stopped: the second font &quot;%1&quot; could not be decrypted !</source>
        <translation>[ERROR] Der Vergleich wurde abgebrochen: die zweite Schrift &quot;%1&quot; konnte nicht entschlüsselt werden !</translation>
    </message>
    <message>
        <source>[ERROR] The comparison stopped: memory ran out !</source>
        <translation>[ERROR] Der Vergleich wurde abgebrochen: der Speicher reichte nicht aus !</translation>
    </message>
    <message>
        <source>[ERROR] The comparison stopped: a font has no readable FontMatrix !</source>
        <translation>[ERROR] Der Vergleich wurde abgebrochen: eine Schrift hat keine lesbare FontMatrix !</translation>
    </message>
    <message numerus="yes">
        <source>[ERROR] The comparison stopped after %1 of %n character(s): a plot file in &quot;%2&quot; could not be opened !</source>
        <translation>
            <numerusform>[ERROR] Der Vergleich wurde nach %1 von %n Zeichen abgebrochen: eine Plotdatei in &quot;%2&quot; konnte nicht geöffnet werden !</numerusform>
            <numerusform>[ERROR] Der Vergleich wurde nach %1 von %n Zeichen abgebrochen: eine Plotdatei in &quot;%2&quot; konnte nicht geöffnet werden !</numerusform>
        </translation>
    </message>
</context>
</TS>
