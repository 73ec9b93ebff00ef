<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>TNumberEdit</name>
    <message>
        <source>Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !</source>
        <translation>Incorrect entry (characters A-Z or a-z are not allowed)!</translation>
    </message>
    <message>
        <source> n&apos;est pas une valeur entière valide !</source>
        <translation> is not a valid integer value!</translation>
    </message>
    <message>
        <source> n&apos;est pas une valeur réelle valide !</source>
        <translation> is not a valid real value!</translation>
    </message>
    <message>
        <source>Nombre trop grand par rapport à la valeur maximale autorisée : </source>
        <translation>Number too large for the maximum allowed value: </translation>
    </message>
    <message>
        <source>Nombre trop petit par rapport à la valeur minimale autorisée : </source>
        <translation>Number too small for the minimum allowed value: </translation>
    </message>
</context>
<context>
    <name>Tgraphex</name>
    <message>
        <source>Index (#) en dehors de l&apos;intervalle, max= </source>
        <translation>Index (#) out of bounds, max= </translation>
    </message>
    <message>
        <source>Ces données n&apos;existent pas : </source>
        <translation>This data does not exist: </translation>
    </message>
</context>
<context>
    <name>zarvik::TDialogMessageFront</name>
    <message>
        <source>Monture Morvane : avertissement</source>
        <translation>Morvane mount: warning</translation>
    </message>
    <message>
        <source>Attention</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Oui</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Non</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormExcept</name>
    <message>
        <source>Une erreur non gérée s&apos;est produite....</source>
        <translation>An unhandled error occurred....</translation>
    </message>
    <message>
        <source>Copier le contenu</source>
        <translation>Copy the content</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>zarvik::TPanelAD</name>
    <message>
        <source>Alpha =</source>
        <translation>Alpha =</translation>
    </message>
    <message>
        <source>h</source>
        <translation>h</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Delta =</source>
        <translation>Delta =</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>Erreur la chaine doit avoir cette forme &quot;07h37m53.610s&quot; et non : &quot;</source>
        <translation>Error: the text must look like &quot;07h37m53.610s&quot;, not: &quot;</translation>
    </message>
    <message>
        <source>Erreur la chaine doit avoir cette forme &quot;-00°33&apos;24.51&apos;&apos;&quot; et non : &quot;</source>
        <translation>Error: the text must look like &quot;-00°33&apos;24.51&apos;&apos;&quot;, not: &quot;</translation>
    </message>
</context>
<context>
    <name>zarvik::TPanelIP</name>
    <message>
        <source>Adresse IP :</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>IP addresse invalide !</source>
        <translation>Invalid IP address!</translation>
    </message>
</context>
<context>
    <name>zarvik::ZarvikApplication</name>
    <message>
        <source>Exception inconnue</source>
        <translation>Unknown exception</translation>
    </message>
</context>
</TS>
