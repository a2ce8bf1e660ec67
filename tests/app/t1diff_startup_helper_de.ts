<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>T1diffWidget</name>
    <message>
        <source>Compare</source>
        <translation>Vergleichen (Test)</translation>
    </message>
</context>
</TS>
