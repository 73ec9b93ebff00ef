<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>TGraphexForm</name>
    <message>
        <source>0. Axe X</source>
        <translation>0. X axis</translation>
    </message>
    <message>
        <source>0. Constante</source>
        <translation>0. Constant</translation>
    </message>
    <message>
        <source>. Y Courbe #</source>
        <translation>. Y Curve #</translation>
    </message>
    <message>
        <source>1. Multiplier par</source>
        <translation>1. Multiply by</translation>
    </message>
    <message>
        <source>2. Ajouter</source>
        <translation>2. Add</translation>
    </message>
    <message>
        <source>3. Diviser par</source>
        <translation>3. Divide by</translation>
    </message>
    <message>
        <source>4. Soustraire par</source>
        <translation>4. Subtract</translation>
    </message>
    <message>
        <source>5. Fonction</source>
        <translation>5. Function</translation>
    </message>
    <message>
        <source>Résultat non fini, opération ignorée : </source>
        <translation>Result not finite, operation skipped: </translation>
    </message>
    <message>
        <source>Courbe # n&apos;existe pas !!</source>
        <translation>Curve # does not exist!!</translation>
    </message>
    <message>
        <source>Impossible de lire le fichier </source>
        <translation>Cannot read the file </translation>
    </message>
    <message>
        <source>Première ligne du fichier &gt; 1000 caractères !</source>
        <translation>First line of the file &gt; 1000 characters!</translation>
    </message>
    <message>
        <source>Contenu de la première ligne  </source>
        <translation>Content of the first line  </translation>
    </message>
    <message>
        <source>, continuer ?</source>
        <translation>, continue?</translation>
    </message>
    <message>
        <source>Besoin d&apos;au moins 2 séries !!</source>
        <translation>At least 2 series needed!!</translation>
    </message>
    <message>
        <source>Le premier chiffre des abscisses ne correspond pas !</source>
        <translation>The first abscissa does not match!</translation>
    </message>
    <message>
        <source>Plus de séries disponibles...</source>
        <translation>No more series available...</translation>
    </message>
    <message>
        <source>Alloue colonne du fichier #</source>
        <translation>Allocates column of the file #</translation>
    </message>
    <message>
        <source> à la série libre #</source>
        <translation> to free series #</translation>
    </message>
    <message>
        <source>Incertitudes présentées à la colonne : </source>
        <translation>Uncertainties given at column: </translation>
    </message>
    <message>
        <source>Cette ligne n&apos;a pas le nombre de colonnes de la première ligne  </source>
        <translation>This line does not have the column count of the first line  </translation>
    </message>
    <message>
        <source>Nombre de points ne correspondent pas !</source>
        <translation>Numbers of points do not match!</translation>
    </message>
    <message>
        <source>Une erreur est survenue pendant le chargement du fichier texte</source>
        <translation>An error occurred while loading the text file</translation>
    </message>
    <message>
        <source>Taille d&apos;image hors limites (100 à 3000 pixels) !</source>
        <translation>Image size out of bounds (100 to 3000 pixels)!</translation>
    </message>
    <message>
        <source>Impossible de coder l&apos;image</source>
        <translation>Cannot encode the image</translation>
    </message>
    <message>
        <source>Cette serie n&apos;existe pas ou est vide...</source>
        <translation>This series does not exist or is empty...</translation>
    </message>
    <message>
        <source>Valeur numérique incorrecte !</source>
        <translation>Incorrect numeric value!</translation>
    </message>
    <message>
        <source>X début &gt; X fin !!</source>
        <translation>X start &gt; X end!!</translation>
    </message>
    <message>
        <source>Y début &gt; Y fin !!</source>
        <translation>Y start &gt; Y end!!</translation>
    </message>
    <message>
        <source>Impossible d&apos;écrire le fichier </source>
        <translation>Cannot write the file </translation>
    </message>
    <message>
        <source>Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !</source>
        <translation>Incorrect entry (characters A-Z or a-z are not allowed)!</translation>
    </message>
    <message>
        <source>Temps (sec)</source>
        <translation>Time (sec)</translation>
    </message>
    <message>
        <source>Arcsec</source>
        <translation>Arcsec</translation>
    </message>
    <message>
        <source>Erreur totale</source>
        <translation>Total error</translation>
    </message>
    <message>
        <source>Erreur Axe 1</source>
        <translation>Axis 1 error</translation>
    </message>
    <message>
        <source>Erreur Axe 2</source>
        <translation>Axis 2 error</translation>
    </message>
    <message>
        <source>Erreur (arcsec) vs temps </source>
        <translation>Error (arcsec) vs time </translation>
    </message>
    <message>
        <source>Contributions (Axe1)</source>
        <translation>Contributions (Axis1)</translation>
    </message>
    <message>
        <source>Contributions (Axe2)</source>
        <translation>Contributions (Axis2)</translation>
    </message>
    <message>
        <source>Axe 1 (Arcsec)</source>
        <translation>Axis 1 (Arcsec)</translation>
    </message>
    <message>
        <source>Axe 2 (Arcsec)</source>
        <translation>Axis 2 (Arcsec)</translation>
    </message>
    <message>
        <source>Erreur Plan image</source>
        <translation>Image plane error</translation>
    </message>
</context>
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
    <name>zarvik::TGraphexForm</name>
    <message>
        <source>Réglages</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Echelle X Automatique</source>
        <translation>Automatic X scale</translation>
    </message>
    <message>
        <source>Xmin</source>
        <translation>Xmin</translation>
    </message>
    <message>
        <source>Xmax</source>
        <translation>Xmax</translation>
    </message>
    <message>
        <source>Echelle Y Automatique</source>
        <translation>Automatic Y scale</translation>
    </message>
    <message>
        <source>Ymin</source>
        <translation>Ymin</translation>
    </message>
    <message>
        <source>Ymax</source>
        <translation>Ymax</translation>
    </message>
    <message>
        <source>Echantillons :</source>
        <translation>Samples:</translation>
    </message>
    <message>
        <source>Echelle Axes X,Y</source>
        <translation>X,Y axis scales</translation>
    </message>
    <message>
        <source>Appliquer</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Couleur du fond</source>
        <translation>Background colour</translation>
    </message>
    <message>
        <source>Axes traversant le graphe en X</source>
        <translation>Grid lines across the graph in X</translation>
    </message>
    <message>
        <source>Axes traversant le graphe en Y</source>
        <translation>Grid lines across the graph in Y</translation>
    </message>
    <message>
        <source>Cacher ce panel</source>
        <translation>Hide this panel</translation>
    </message>
    <message>
        <source>Legende Axe X :</source>
        <translation>X axis title:</translation>
    </message>
    <message>
        <source>Legende Axe Y :</source>
        <translation>Y axis title:</translation>
    </message>
    <message>
        <source>Titre graphe :</source>
        <translation>Graph title:</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Fréquence des labels </source>
        <translation>Label frequency </translation>
    </message>
    <message>
        <source>Couleur de la bordure</source>
        <translation>Border colour</translation>
    </message>
    <message>
        <source>Couleur des Axes</source>
        <translation>Axes colour</translation>
    </message>
    <message>
        <source>Couleur des echelles</source>
        <translation>Grid colour</translation>
    </message>
    <message>
        <source>Couleur des origines</source>
        <translation>Origin colour</translation>
    </message>
    <message>
        <source>Voir origines X et Y</source>
        <translation>Show X and Y origins</translation>
    </message>
    <message>
        <source>Police</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>X, puissances de 10 :</source>
        <translation>X, powers of 10:</translation>
    </message>
    <message>
        <source>Y puissances de 10 :</source>
        <translation>Y powers of 10:</translation>
    </message>
    <message>
        <source>Graphique des Echelles</source>
        <translation>Scale graphics</translation>
    </message>
    <message>
        <source>Sauver les données</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>Charger des données</source>
        <translation>Load data</translation>
    </message>
    <message>
        <source>Entree-sorties</source>
        <translation>Input-output</translation>
    </message>
    <message>
        <source>Points liés</source>
        <translation>Linked points</translation>
    </message>
    <message>
        <source>Afficher Legende</source>
        <translation>Show legend</translation>
    </message>
    <message>
        <source>Labels sur la courbe</source>
        <translation>Labels on the curve</translation>
    </message>
    <message>
        <source>Type de points</source>
        <translation>Point type</translation>
    </message>
    <message>
        <source>Aucun </source>
        <translation>None </translation>
    </message>
    <message>
        <source>Croix</source>
        <translation>Cross</translation>
    </message>
    <message>
        <source>Rond</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>Carrés</source>
        <translation>Squares</translation>
    </message>
    <message>
        <source>Pixels</source>
        <translation>Pixels</translation>
    </message>
    <message>
        <source>Triangles</source>
        <translation>Triangles</translation>
    </message>
    <message>
        <source>Losange</source>
        <translation>Diamond</translation>
    </message>
    <message>
        <source>Croix Inclinée</source>
        <translation>Slanted cross</translation>
    </message>
    <message>
        <source>Couleur de courbe</source>
        <translation>Curve colour</translation>
    </message>
    <message>
        <source>Effacer cette courbe</source>
        <translation>Erase this curve</translation>
    </message>
    <message>
        <source>Calls</source>
        <translation>Calls</translation>
    </message>
    <message>
        <source>Courbe n°</source>
        <translation>Curve no.</translation>
    </message>
    <message>
        <source>Ep. du trait :</source>
        <translation>Line width:</translation>
    </message>
    <message>
        <source>Taille du point :</source>
        <translation>Point size:</translation>
    </message>
    <message>
        <source>Courbes</source>
        <translation>Curves</translation>
    </message>
    <message>
        <source>Copier vers le presse papier.</source>
        <translation>Copy to the clipboard.</translation>
    </message>
    <message>
        <source>Copier vers le presse papier en Hires</source>
        <translation>Copy to the clipboard in high resolution</translation>
    </message>
    <message>
        <source>Imprimer</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Sauver en JPG</source>
        <translation>Save as JPG</translation>
    </message>
    <message>
        <source>Sauver en BMP</source>
        <translation>Save as BMP</translation>
    </message>
    <message>
        <source>Sauver en GIF</source>
        <translation>Save as GIF</translation>
    </message>
    <message>
        <source>Echelle (%) :</source>
        <translation>Scale (%):</translation>
    </message>
    <message>
        <source>Graphiques</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>AjouterOP</source>
        <translation>Add op.</translation>
    </message>
    <message>
        <source>Effacer Op.</source>
        <translation>Clear op.</translation>
    </message>
    <message>
        <source>Calculer</source>
        <translation>Compute</translation>
    </message>
    <message>
        <source>Maths</source>
        <translation>Maths</translation>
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
