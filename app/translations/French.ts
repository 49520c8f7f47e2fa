<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>Zembo</name>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>Ré&amp;duire</translation>
    </message>
    <message>
        <source>Ma&amp;ximize</source>
        <translation>Ag&amp;randir</translation>
    </message>
    <message>
        <source>Time(s)</source>
        <translation>Temps (s)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Systray</source>
        <translation>Zone de notification</translation>
    </message>
    <message>
        <source>I couldn&apos;t detect any system tray on this system.</source>
        <translation>Aucune zone de notification n&apos;a été trouvée sur ce système.</translation>
    </message>
</context>
</TS>
