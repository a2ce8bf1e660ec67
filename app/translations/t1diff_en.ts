<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QKVTApplication</name>
    <message>
        <source>%1 %2%3 %4</source>
        <translation>%1 %2%3 %4</translation>
    </message>
    <message>
        <source>[NOTE] Open log for %1 on %2.</source>
        <translation>[NOTE] Open log for %1 on %2.</translation>
    </message>
    <message>
        <source>[NOTE] Close log for %1 on %2.</source>
        <translation>[NOTE] Close log for %1 on %2.</translation>
    </message>
    <message>
        <source>[ERROR] Unable to load internal translation file &quot;%1&quot;.</source>
        <translation>[ERROR] Unable to load internal translation file &quot;%1&quot;.</translation>
    </message>
</context>
<context>
    <name>QKVTLogView</name>
    <message>
        <source>text file (*.txt)</source>
        <translation>text file (*.txt)</translation>
    </message>
    <message>
        <source>no lines of nothing</source>
        <translation>no lines of nothing</translation>
    </message>
    <message>
        <source>line %1-%2 of %3</source>
        <translation>line %1-%2 of %3</translation>
    </message>
    <message>
        <source>expression found at line %1 of %2</source>
        <translation>expression found at line %1 of %2</translation>
    </message>
    <message>
        <source>expression not found starting from line %1</source>
        <translation>expression not found starting from line %1</translation>
    </message>
    <message>
        <source>mouse button pressed at line %1 of %2</source>
        <translation>mouse button pressed at line %1 of %2</translation>
    </message>
</context>
<context>
    <name>QKVTMessenger</name>
    <message>
        <source>Messenger</source>
        <translation>Messenger</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Save As Text File ...</source>
        <translation>Save As Text File ...</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>line info</source>
        <translation>line info</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>Save Log Messages</source>
        <translation>Save Log Messages</translation>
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
        <translation>Browse ...</translation>
    </message>
    <message>
        <source>Input second PS Type1 font</source>
        <translation>Input second PS Type1 font</translation>
    </message>
    <message>
        <source>Input first PS Type1 font</source>
        <translation>Input first PS Type1 font</translation>
    </message>
    <message>
        <source>Output log file</source>
        <translation>Output log file</translation>
    </message>
    <message>
        <source>Generate plot file(s) in</source>
        <translation>Generate plot file(s) in</translation>
    </message>
    <message>
        <source>marks</source>
        <translation>marks</translation>
    </message>
    <message>
        <source>Character selection</source>
        <translation>Character selection</translation>
    </message>
    <message>
        <source>All characters</source>
        <translation>All characters</translation>
    </message>
    <message>
        <source>Single characters (comma-delimited)</source>
        <translation>Single characters (comma-delimited)</translation>
    </message>
    <message>
        <source>Compare options</source>
        <translation>Compare options</translation>
    </message>
    <message>
        <source>Summary only</source>
        <translation>Summary only</translation>
    </message>
    <message>
        <source>Ignore curves</source>
        <translation>Ignore curves</translation>
    </message>
    <message>
        <source>Ignore control points</source>
        <translation>Ignore control points</translation>
    </message>
    <message>
        <source>Compare all digs</source>
        <translation>Compare all digs</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Select first T1/PFB font file to open</source>
        <translation>Select first T1/PFB font file to open</translation>
    </message>
    <message>
        <source>Select second T1/PFB font file to open</source>
        <translation>Select second T1/PFB font file to open</translation>
    </message>
    <message>
        <source>All files (*);;</source>
        <translation>All files (*);;</translation>
    </message>
    <message>
        <source>[NOTE] Open font file &quot;%1&quot;.</source>
        <translation>[NOTE] Open font file &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Select text output file to open</source>
        <translation>Select text output file to open</translation>
    </message>
    <message>
        <source>Text files (*.txt);;</source>
        <translation>Text files (*.txt);;</translation>
    </message>
    <message>
        <source>Select output directory for plot files</source>
        <translation>Select output directory for plot files</translation>
    </message>
    <message>
        <source>[ERROR] No name for first font specified !</source>
        <translation>[ERROR] No name for first font specified !</translation>
    </message>
    <message>
        <source>[ERROR] No name for second font specified !</source>
        <translation>[ERROR] No name for second font specified !</translation>
    </message>
    <message>
        <source>[ERROR] No name for output log file specified !</source>
        <translation>[ERROR] No name for output log file specified !</translation>
    </message>
    <message>
        <source>[ERROR] Output log file &quot;%1&quot; is the same file as font &quot;%2&quot; !</source>
        <translation>[ERROR] Output log file &quot;%1&quot; is the same file as font &quot;%2&quot; !</translation>
    </message>
    <message>
        <source>[ERROR] No directory for plot files specified !</source>
        <translation>[ERROR] No directory for plot files specified !</translation>
    </message>
    <message>
        <source>[NOTE] Cannot plot marks if plotting is not selected !</source>
        <translation>[NOTE] Cannot plot marks if plotting is not selected !</translation>
    </message>
    <message>
        <source>[ERROR] No characters specified !</source>
        <translation>[ERROR] No characters specified !</translation>
    </message>
    <message>
        <source>[ERROR] Cannot write output log file &quot;%1&quot; !</source>
        <translation>[ERROR] Cannot write output log file &quot;%1&quot; !</translation>
    </message>
    <message>
        <source>[ERROR] Cannot open output log file &quot;%1&quot; !</source>
        <translation>[ERROR] Cannot open output log file &quot;%1&quot; !</translation>
    </message>
    <message>
        <source>[ERROR] The earlier output log file &quot;%1&quot; could not be written back either !</source>
        <translation>[ERROR] The earlier output log file &quot;%1&quot; could not be written back either !</translation>
    </message>
    <message numerus="yes">
        <source>[ERROR] %n plot file(s) in &quot;%1&quot; could not be written !</source>
        <translation>
            <numerusform>[ERROR] %n plot file in &quot;%1&quot; could not be written !</numerusform>
            <numerusform>[ERROR] %n plot files in &quot;%1&quot; could not be written !</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>[NOTE] %n plot file(s) created in &quot;%1&quot;.</source>
        <translation>
            <numerusform>[NOTE] %n plot file created in &quot;%1&quot;.</numerusform>
            <numerusform>[NOTE] %n plot files created in &quot;%1&quot;.</numerusform>
        </translation>
    </message>
    <message>
        <source>[ERROR] The comparison stopped: the first font &quot;%1&quot; could not be read !</source>
        <translation>[ERROR] The comparison stopped: the first font &quot;%1&quot; could not be read !</translation>
    </message>
    <message>
        <source>[ERROR] The comparison stopped: the first font &quot;%1&quot; could not be decrypted !</source>
        <translation>[ERROR] The comparison stopped: the first font &quot;%1&quot; could not be decrypted !</translation>
    </message>
    <message>
        <source>[ERROR] The comparison stopped: the second font &quot;%1&quot; could not be read !</source>
        <translation>[ERROR] The comparison stopped: the second font &quot;%1&quot; could not be read !</translation>
    </message>
    <message>
        <source>[ERROR] The comparison stopped: the second font &quot;%1&quot; could not be decrypted !</source>
        <translation>[ERROR] The comparison stopped: the second font &quot;%1&quot; could not be decrypted !</translation>
    </message>
    <message>
        <source>[ERROR] The comparison stopped: memory ran out !</source>
        <translation>[ERROR] The comparison stopped: memory ran out !</translation>
    </message>
    <message>
        <source>[ERROR] The comparison stopped: a font has no readable FontMatrix !</source>
        <translation>[ERROR] The comparison stopped: a font has no readable FontMatrix !</translation>
    </message>
    <message numerus="yes">
        <source>[ERROR] The comparison stopped after %1 of %n character(s): a plot file in &quot;%2&quot; could not be opened !</source>
        <translation>
            <numerusform>[ERROR] The comparison stopped after %1 of %n character: a plot file in &quot;%2&quot; could not be opened !</numerusform>
            <numerusform>[ERROR] The comparison stopped after %1 of %n characters: a plot file in &quot;%2&quot; could not be opened !</numerusform>
        </translation>
    </message>
</context>
</TS>
