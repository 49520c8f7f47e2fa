<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="fr">
<context>
    <name>API_SOLVANE</name>
    <message>
        <source>Grâce au Club, j’aurais pu économiser</source>
        <translation>Mit dem Club hätte ich sparen können</translation>
    </message>
    <message>
        <source>Mes économies grâce au Club</source>
        <translation>Meine Ersparnis dank dem Club</translation>
    </message>
    <message>
        <source>Total Prix Public</source>
        <translation>Gesamtpreis</translation>
    </message>
    <message>
        <source>Total Prix Club</source>
        <translation>Gesamtpreis Club</translation>
    </message>
    <message>
        <source>Total à payer</source>
        <translation>Zu zahlen</translation>
    </message>
</context>
<context>
    <name>Solvane</name>
    <message>
        <source>MES ACHATS</source>
        <translation>MEINE EINKÄUFE</translation>
    </message>
    <message>
        <source>MERCI ET A BIENTOT</source>
        <translation>DANKE UND BIS BALD</translation>
    </message>
</context>
</TS>
