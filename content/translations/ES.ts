<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="fr">
<context>
    <name>API_SOLVANE</name>
    <message>
        <source>Grâce au Club, j’aurais pu économiser</source>
        <translation>Gracias al Club, podría haber ahorrado</translation>
    </message>
    <message>
        <source>Mes économies grâce au Club</source>
        <translation>Mis ahorros gracias al Club</translation>
    </message>
    <message>
        <source>Total Prix Public</source>
        <translation>Total precio público</translation>
    </message>
    <message>
        <source>Total Prix Club</source>
        <translation>Total precio Club</translation>
    </message>
    <message>
        <source>Total à payer</source>
        <translation>Total a pagar</translation>
    </message>
</context>
<context>
    <name>Solvane</name>
    <message>
        <source>MES ACHATS</source>
        <translation>MIS COMPRAS</translation>
    </message>
    <message>
        <source>MERCI ET A BIENTOT</source>
        <translation>GRACIAS Y HASTA PRONTO</translation>
    </message>
</context>
</TS>
