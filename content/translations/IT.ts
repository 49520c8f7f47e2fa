<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it" sourcelanguage="fr">
<context>
    <name>API_SOLVANE</name>
    <message>
        <source>Grâce au Club, j’aurais pu économiser</source>
        <translation>Grazie al Club, avrei potuto risparmiare</translation>
    </message>
    <message>
        <source>Mes économies grâce au Club</source>
        <translation>I miei risparmi grazie al Club</translation>
    </message>
    <message>
        <source>Total Prix Public</source>
        <translation>Totale prezzo al pubblico</translation>
    </message>
    <message>
        <source>Total Prix Club</source>
        <translation>Totale prezzo Club</translation>
    </message>
    <message>
        <source>Total à payer</source>
        <translation>Totale da pagare</translation>
    </message>
</context>
<context>
    <name>Solvane</name>
    <message>
        <source>MES ACHATS</source>
        <translation>I MIEI ACQUISTI</translation>
    </message>
    <message>
        <source>MERCI ET A BIENTOT</source>
        <translation>GRAZIE E A PRESTO</translation>
    </message>
</context>
</TS>
