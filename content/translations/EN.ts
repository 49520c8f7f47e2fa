<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fr">
<context>
    <name>API_SOLVANE</name>
    <message>
        <source>Grâce au Club, j’aurais pu économiser</source>
        <translation>Thanks to the Club, I could have saved</translation>
    </message>
    <message>
        <source>Mes économies grâce au Club</source>
        <translation>My Club savings</translation>
    </message>
    <message>
        <source>Total Prix Public</source>
        <translation>Total retail price</translation>
    </message>
    <message>
        <source>Total Prix Club</source>
        <translation>Total Club price</translation>
    </message>
    <message>
        <source>Total à payer</source>
        <translation>Total to pay</translation>
    </message>
</context>
<context>
    <name>Solvane</name>
    <message>
        <source>MES ACHATS</source>
        <translation>MY PURCHASES</translation>
    </message>
    <message>
        <source>MERCI ET A BIENTOT</source>
        <translation>THANK YOU, SEE YOU SOON</translation>
    </message>
</context>
</TS>
