<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>QObject</name>
    <message>
        <source>Valeur incorrecte pour &quot;%1&quot; : %2</source>
        <translation>Invalid value for &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Valeur invalide : %1</source>
        <translation>Invalid value: %1</translation>
    </message>
</context>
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
    <name>TSkyChart</name>
    <message>
        <source>O</source>
        <translation>W</translation>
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
    <name>zarvik::CatalogueContentCheck</name>
    <message>
        <source>ligne %1 sans fin de ligne</source>
        <translation>line %1 without a line end</translation>
    </message>
    <message>
        <source>aucun enregistrement dans les 1000 premières lignes</source>
        <translation>no record in the first 1000 lines</translation>
    </message>
    <message>
        <source>ligne %1 de %2 caractères au lieu de %3</source>
        <translation>line %1 of %2 characters instead of %3</translation>
    </message>
    <message>
        <source>ligne %1 n&apos;est pas un enregistrement d&apos;astéroïde</source>
        <translation>line %1 is not an asteroid record</translation>
    </message>
    <message>
        <source>ligne %1 trop longue (%2 caractères)</source>
        <translation>line %1 too long (%2 characters)</translation>
    </message>
    <message>
        <source>ligne %1 n&apos;est pas une orbite de comète</source>
        <translation>line %1 is not a comet orbit</translation>
    </message>
    <message>
        <source>fichier vide</source>
        <translation>empty file</translation>
    </message>
    <message>
        <source>ligne %1 coupée (le fichier s&apos;arrête au milieu d&apos;une ligne)</source>
        <translation>line %1 cut (the file stops in the middle of a line)</translation>
    </message>
    <message>
        <source>aucun enregistrement (pas de ligne 00001)</source>
        <translation>no record (no line 00001)</translation>
    </message>
    <message>
        <source>%1 enregistrements seulement, au moins %2 attendus</source>
        <translation>only %1 records, at least %2 expected</translation>
    </message>
    <message>
        <source>contenu refusé pour %1 : %2</source>
        <translation>content refused for %1: %2</translation>
    </message>
</context>
<context>
    <name>zarvik::CatalogueDownload</name>
    <message>
        <source>Fichier trop volumineux</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>Transfert trop lent (moins de %1 octets/s sur %2 s)</source>
        <translation>Transfer too slow (less than %1 bytes/s over %2 s)</translation>
    </message>
    <message>
        <source>Délai de transfert dépassé</source>
        <translation>Transfer time-out exceeded</translation>
    </message>
    <message>
        <source>Erreur HTTP %1 %2</source>
        <translation>HTTP error %1 %2</translation>
    </message>
    <message>
        <source>Annulé par l&apos;utilisateur</source>
        <translation>Cancelled by the user</translation>
    </message>
    <message>
        <source>Erreur inconnue</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Erreur de compilation : catalogue vide reçu pour %1</source>
        <translation>Compilation error: empty catalogue received for %1</translation>
    </message>
    <message>
        <source>Erreur de compilation : catalogue %1 coupé au milieu d&apos;une ligne (octet %2)</source>
        <translation>Compilation error: catalogue %1 cut in the middle of a line (byte %2)</translation>
    </message>
    <message>
        <source>Erreur de compilation : %1</source>
        <translation>Compilation error: %1</translation>
    </message>
    <message>
        <source>Écriture impossible : %1</source>
        <translation>Cannot write: %1</translation>
    </message>
    <message>
        <source>Téléchargement annulé</source>
        <translation>Download cancelled</translation>
    </message>
    <message>
        <source>Erreur pendant le téléchargement : %1</source>
        <translation>Error while downloading: %1</translation>
    </message>
    <message>
        <source>Client HTTP indisponible (pas d&apos;application Qt)</source>
        <translation>HTTP client unavailable (no Qt application)</translation>
    </message>
    <message>
        <source>Adresse invalide : %1</source>
        <translation>Invalid address: %1</translation>
    </message>
</context>
<context>
    <name>zarvik::CompanionWindows</name>
    <message>
        <source>Il n&apos;y a pas de joystick détecté !</source>
        <translation>No joystick detected!</translation>
    </message>
</context>
<context>
    <name>zarvik::GermanSide</name>
    <message>
        <source>coté Est</source>
        <translation>East side</translation>
    </message>
    <message>
        <source>coté Ouest</source>
        <translation>West side</translation>
    </message>
    <message>
        <source>Inconnue</source>
        <translation>Unknown</translation>
    </message>
</context>
<context>
    <name>zarvik::QtUserPrompt</name>
    <message>
        <source>%1 avis reçus depuis l&apos;ouverture de cette fenêtre, le dernier est affiché.</source>
        <translation>%1 notices received since this window opened, the latest is shown.</translation>
    </message>
</context>
<context>
    <name>zarvik::SatelliteFiles</name>
    <message>
        <source>Fichier : %1</source>
        <translation>File: %1</translation>
    </message>
    <message>
        <source>TLE « %1 » : %2</source>
        <translation>TLE « %1 »: %2</translation>
    </message>
    <message>
        <source>%1  Date TLE -&gt;%2</source>
        <translation>%1  TLE date -&gt;%2</translation>
    </message>
    <message>
        <source>Le fichier %1 a expiré, la date du dernier TLE est %2</source>
        <translation>The file %1 has expired; the date of the last TLE is %2</translation>
    </message>
    <message>
        <source>Le fichier %1 est trop en avance, la date du premier TLE est %2</source>
        <translation>The file %1 is too early; the date of the first TLE is %2</translation>
    </message>
    <message>
        <source>impossible d&apos;ouvrir le fichier : %1</source>
        <translation>cannot open the file: %1</translation>
    </message>
    <message>
        <source>fin de fichier atteinte : 3 lignes attendues</source>
        <translation>end of file reached: 3 lines expected</translation>
    </message>
    <message>
        <source>Erreur lors de la lecture du fichier %1, erreur : %2</source>
        <translation>Error reading the file %1, error: %2</translation>
    </message>
    <message>
        <source>élément %1 absent de %2</source>
        <translation>element %1 missing from %2</translation>
    </message>
    <message>
        <source>entité non prise en charge : %1</source>
        <translation>entity not supported: %1</translation>
    </message>
    <message>
        <source>déclaration de type de document refusée</source>
        <translation>document type declaration refused</translation>
    </message>
    <message>
        <source>plusieurs éléments racine</source>
        <translation>several root elements</translation>
    </message>
    <message>
        <source>document vide</source>
        <translation>empty document</translation>
    </message>
    <message>
        <source>élément racine inattendu : %1</source>
        <translation>unexpected root element: %1</translation>
    </message>
</context>
<context>
    <name>zarvik::SatellitePassSearch</name>
    <message>
        <source>Nbre de passages trouvés : %1</source>
        <translation>Passes found: %1</translation>
    </message>
    <message>
        <source>Aucun passage sur les prochain(s) : %1 !</source>
        <translation>No pass over the next %1!</translation>
    </message>
    <message>
        <source>Satellite retombé : ses éléments donnent sa rentrée dans l&apos;atmosphère au cours de la période de recherche, aucun passage au-delà !</source>
        <translation>Satellite decayed: its elements put its re-entry into the atmosphere within the search window, no pass after it!</translation>
    </message>
    <message>
        <source>%1  année(s)</source>
        <translation>%1  year(s)</translation>
    </message>
    <message>
        <source>%1  mois</source>
        <translation>%1  month(s)</translation>
    </message>
    <message>
        <source>%1  jour(s)</source>
        <translation>%1  day(s)</translation>
    </message>
    <message>
        <source>%1  heure(s)</source>
        <translation>%1  hour(s)</translation>
    </message>
    <message>
        <source>%1  minute(s)</source>
        <translation>%1  minute(s)</translation>
    </message>
    <message>
        <source>%1  seconde(s)</source>
        <translation>%1  second(s)</translation>
    </message>
    <message>
        <source>Maintenant</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>NNE</source>
        <translation>NNE</translation>
    </message>
    <message>
        <source>NE</source>
        <translation>NE</translation>
    </message>
    <message>
        <source>EEN</source>
        <translation>ENE</translation>
    </message>
    <message>
        <source>E</source>
        <translation>E</translation>
    </message>
    <message>
        <source>EES</source>
        <translation>ESE</translation>
    </message>
    <message>
        <source>SE</source>
        <translation>SE</translation>
    </message>
    <message>
        <source>SSE</source>
        <translation>SSE</translation>
    </message>
    <message>
        <source>S</source>
        <translation>S</translation>
    </message>
    <message>
        <source>SSO</source>
        <translation>SSW</translation>
    </message>
    <message>
        <source>SO</source>
        <translation>SW</translation>
    </message>
    <message>
        <source>OOS</source>
        <translation>WSW</translation>
    </message>
    <message>
        <source>O</source>
        <translation>W</translation>
    </message>
    <message>
        <source>OON</source>
        <translation>WNW</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>NW</translation>
    </message>
    <message>
        <source>NNO</source>
        <translation>NNW</translation>
    </message>
    <message>
        <source>N/D</source>
        <translation>N/A</translation>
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
        <source>Passage %1  dans  %2</source>
        <translation>Pass %1  in  %2</translation>
    </message>
    <message>
        <source>Passage %1 est déjà passé !</source>
        <translation>Pass %1 is already over!</translation>
    </message>
</context>
<context>
    <name>zarvik::SatelliteTrajectory</name>
    <message>
        <source>Aucun passage de satellite selectionné !</source>
        <translation>No satellite pass selected!</translation>
    </message>
    <message>
        <source>Erreur de construction de trajectoire : %1</source>
        <translation>Trajectory build error: %1</translation>
    </message>
</context>
<context>
    <name>zarvik::TAxisSingle</name>
    <message>
        <source>vitesse maximale non valide (%1 °/s) !</source>
        <translation>maximum speed not valid (%1 °/s)!</translation>
    </message>
    <message>
        <source>accélération maximale non valide (%1 °/s²) ou nombre de pas par tour nul !</source>
        <translation>maximum acceleration not valid (%1 °/s²) or no steps per turn!</translation>
    </message>
    <message>
        <source>vitesse refusée (%1 pas/s, maximum %2 pas/s) !</source>
        <translation>speed refused (%1 steps/s, maximum %2 steps/s)!</translation>
    </message>
    <message>
        <source>angle de phase non valide (%1°) !</source>
        <translation>phase angle not valid (%1°)!</translation>
    </message>
    <message>
        <source>vitesse refusée (%1, maximum %2) !</source>
        <translation>speed refused (%1, maximum %2)!</translation>
    </message>
    <message>
        <source>accélération refusée !</source>
        <translation>acceleration refused!</translation>
    </message>
    <message>
        <source>vitesse de déplacement non valide (%1 °/s) !</source>
        <translation>move speed not valid (%1 °/s)!</translation>
    </message>
</context>
<context>
    <name>zarvik::TAxisThreadRunner</name>
    <message>
        <source>Attention, le télescope doit être sur ses marques pour continuer l&apos;intialisation, continuer ?</source>
        <translation>Warning, the telescope must be on its marks to continue the initialisation, continue?</translation>
    </message>
    <message>
        <source>Attention, le télescope va repartir sur la position où il était aprés la derniere erreur, continuer ?</source>
        <translation>Warning, the telescope will go back to the position it had after the last error, continue?</translation>
    </message>
    <message>
        <source>Mouvement non terminé dans le temps prévu (%1 s) : les deux axes sont arrêtés !</source>
        <translation>Move not finished within the expected time (%1 s): both axes are stopped!</translation>
    </message>
    <message>
        <source>Erreur, ne peut démarrer, la configuration de démarrage est invalide !</source>
        <translation>Error, cannot start, the start-up configuration is invalid!</translation>
    </message>
    <message>
        <source>Suivi du satellite interrompu : %1</source>
        <translation>Satellite tracking interrupted: %1</translation>
    </message>
    <message>
        <source>Position de parking non valide : parking refusé !</source>
        <translation>Invalid park position: park refused!</translation>
    </message>
    <message>
        <source>Impossible de calibrer la position de la monture à partir des accéléromètre de gravité !</source>
        <translation>Cannot calibrate the mount&apos;s position from the gravity accelerometers!</translation>
    </message>
    <message>
        <source>Préparation au pointage du satellite : aucune trajectoire n&apos;a été transmise !</source>
        <translation>Preparing the satellite slew: no trajectory was given!</translation>
    </message>
    <message>
        <source>Coordonnées de pointage non valides : pointage refusé !</source>
        <translation>Invalid slew coordinates: slew refused!</translation>
    </message>
    <message>
        <source>Ordre inconnu : refusé !</source>
        <translation>Unknown order: refused!</translation>
    </message>
    <message>
        <source>État de la monture inconnu : ordre refusé !</source>
        <translation>Mount state unknown: order refused!</translation>
    </message>
    <message>
        <source>Ordre non permis dans l&apos;état actuel de la monture !</source>
        <translation>Order not allowed in the mount&apos;s current state!</translation>
    </message>
    <message>
        <source>Monture non connectée : ordre refusé !</source>
        <translation>Mount not connected: order refused!</translation>
    </message>
    <message>
        <source>Monture parquée : seul le déparking est permis !</source>
        <translation>Mount parked: only unparking is allowed!</translation>
    </message>
    <message>
        <source>Freinage d&apos;urgence en cours : le redémarrage après erreur doit d&apos;abord libérer les freins !</source>
        <translation>Emergency braking under way: the restart after error must release the brakes first!</translation>
    </message>
    <message>
        <source>Mouvement refusé : défaut du contrôleur de l&apos;axe %1 en cours de traitement !</source>
        <translation>Motion refused: the fault of the %1 axis drive is being handled!</translation>
    </message>
    <message>
        <source>Mouvement refusé : défaut du contrôleur de l&apos;axe %1, la monture reste arrêtée jusqu&apos;à une nouvelle connexion !</source>
        <translation>Motion refused: the %1 axis drive is at fault, the mount stays stopped until the next connection!</translation>
    </message>
    <message>
        <source>Contrôleur (%1) : ne répond plus (%2 échanges sans réponse)</source>
        <translation>Drive (%1): no longer answers (%2 exchanges unanswered)</translation>
    </message>
    <message>
        <source>Mouvement refusé : le contrôleur de l&apos;axe %1 ne répond pas !</source>
        <translation>Motion refused: the %1 axis drive does not answer!</translation>
    </message>
    <message>
        <source>Contrôleur (%1) : ne répond pas, commande non envoyée</source>
        <translation>Drive (%1): does not answer, command not sent</translation>
    </message>
    <message>
        <source>Mouvement refusé : défaut de contrôleur en cours de traitement !</source>
        <translation>Motion refused: a drive fault is being handled!</translation>
    </message>
    <message>
        <source>Déconnexion en cours : ordre refusé !</source>
        <translation>Disconnecting: order refused!</translation>
    </message>
    <message>
        <source>Connexion en cours : ordre refusé !</source>
        <translation>Connecting: order refused!</translation>
    </message>
    <message>
        <source>Mouvement manuel refusé : la monture n&apos;est ni en suivi ni à l&apos;arrêt !</source>
        <translation>Manual motion refused: the mount is neither tracking nor stopped!</translation>
    </message>
    <message>
        <source>Mouvement manuel refusé : la monture est à la limite dans ce sens !</source>
        <translation>Manual motion refused: the mount is at the limit that way!</translation>
    </message>
    <message>
        <source>La monture n&apos;est pas parquée : déparking refusé !</source>
        <translation>The mount is not parked: unpark refused!</translation>
    </message>
    <message>
        <source>Erreur inconnue du processus de suivi</source>
        <translation>Unknown error in the tracking process</translation>
    </message>
    <message>
        <source>hauteur limite atteinte (monture %1°, limite %2°)</source>
        <translation>elevation limit reached (mount %1°, limit %2°)</translation>
    </message>
    <message>
        <source>écart au satellite de %1&apos; au-delà de la borne de %2&apos;</source>
        <translation>distance to the satellite of %1&apos; beyond the bound of %2&apos;</translation>
    </message>
    <message>
        <source>écart au satellite de %1&apos; en fin de passage, au-delà de %2&apos;</source>
        <translation>distance to the satellite of %1&apos; at the end of the pass, beyond %2&apos;</translation>
    </message>
    <message>
        <source>L&apos;horloge du programme a sauté de %1 s pendant le passage du satellite</source>
        <translation>The program&apos;s clock jumped by %1 s during the satellite pass</translation>
    </message>
    <message>
        <source>Destination codeur %1 non valide (%2) : pointage refusé !</source>
        <translation>Invalid %1 encoder destination (%2): slew refused!</translation>
    </message>
    <message>
        <source>Echec du démarrage avec les capteurs de position absolus</source>
        <translation>Start-up with the absolute position sensors failed</translation>
    </message>
    <message>
        <source>Erreur initialisation : senseur de gravité, données non valides !</source>
        <translation>Initialisation error: gravity sensor, invalid data!</translation>
    </message>
    <message>
        <source>Adresse du boîtier des accéléromètres non valide : &quot;%1&quot;</source>
        <translation>Invalid accelerometer box address: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>La coordonnée de pointage sollicité est en dessous de la hauteur limite (%1°&lt;%2°) !</source>
        <translation>The requested slew position is below the elevation limit (%1°&lt;%2°)!</translation>
    </message>
    <message>
        <source>Action de la limite annulée : son trajet passerait sous la hauteur limite (%1°&lt;%2°), le télescope reste arrêté !</source>
        <translation>Limit action cancelled: its path would go below the elevation limit (%1°&lt;%2°), the telescope stays stopped!</translation>
    </message>
    <message>
        <source>Erreur : ne peut obtenir les données des accéléromètres, vérifiez la connection !</source>
        <translation>Error: cannot get the accelerometer data, check the connection!</translation>
    </message>
    <message>
        <source>!! ERREUR !! Contrôleur (%1) : problème de dépassement de l&apos;erreur de trajectoire admissible (choc ou butée ?) !</source>
        <translation>!! ERROR !! Controller (%1): the allowed trajectory error was exceeded (a shock or an end stop?)!</translation>
    </message>
    <message>
        <source>Erreur fatale : pas de redémarrage possible, le processus de suivi est terminé</source>
        <translation>Fatal error: no restart possible, the tracking process has ended</translation>
    </message>
    <message>
        <source>Erreur fatale : pas de redémarrage aprés %1 sec</source>
        <translation>Fatal error: no restart after %1 s</translation>
    </message>
    <message>
        <source>Erreur fatale : le redémarrage automatique a échoué</source>
        <translation>Fatal error: the automatic restart failed</translation>
    </message>
    <message>
        <source>Redémarrage interrompu par un freinage d&apos;urgence</source>
        <translation>Restart interrupted by an emergency brake</translation>
    </message>
    <message>
        <source>MoveToAxes : axes non connectés</source>
        <translation>MoveToAxes: axes not connected</translation>
    </message>
    <message>
        <source>MoveToExe error : %1</source>
        <translation>MoveToExe error: %1</translation>
    </message>
    <message>
        <source>Initialisation abandonnée !</source>
        <translation>Initialisation abandoned!</translation>
    </message>
    <message>
        <source>Echec du phasing des axes (%1) !</source>
        <translation>Phasing of the axes failed (%1)!</translation>
    </message>
    <message>
        <source>attitude des accéléromètres non valide</source>
        <translation>invalid accelerometer attitude</translation>
    </message>
    <message>
        <source>correction non finie</source>
        <translation>correction not finite</translation>
    </message>
    <message>
        <source>[%1-&gt;%2] : axe non connecté !</source>
        <translation>[%1-&gt;%2]: axis not connected!</translation>
    </message>
    <message>
        <source>OnTimerFastStatus-&gt; Erreur fatale : %1</source>
        <translation>OnTimerFastStatus-&gt; Fatal error: %1</translation>
    </message>
    <message>
        <source>%1 -&gt; Erreur fatale : %2</source>
        <translation>%1 -&gt; Fatal error: %2</translation>
    </message>
    <message>
        <source>Erreur fatale : %1</source>
        <translation>Fatal error: %1</translation>
    </message>
    <message>
        <source>Suivi de satellite -&gt; Erreur fatale : %1</source>
        <translation>Satellite tracking -&gt; Fatal error: %1</translation>
    </message>
    <message>
        <source>Contrôleur (%1) : ne répond plus (%2)</source>
        <translation>Controller (%1): no longer answers (%2)</translation>
    </message>
    <message>
        <source>gains perdus</source>
        <translation>gains lost</translation>
    </message>
    <message>
        <source>gains et phasage perdus</source>
        <translation>gains and phasing lost</translation>
    </message>
    <message>
        <source>phasage perdu</source>
        <translation>phasing lost</translation>
    </message>
    <message>
        <source>Contrôleur (%1) : perte d&apos;alimentation détectée (%2), la position de la monture est perdue !</source>
        <translation>Controller (%1): power loss detected (%2), the mount&apos;s position is lost!</translation>
    </message>
    <message>
        <source>Marques de référence non trouvées : les deux axes sont arrêtés !</source>
        <translation>Reference marks not found: both axes are stopped!</translation>
    </message>
    <message>
        <source>Une monture altazimutale ne peut démarrer avec le module de positionnement absolu : choisissez un autre mode dans Configuration &gt; « Mode de démarrage de la monture ».</source>
        <translation>An alt-azimuth mount cannot start with the absolute positioning module: choose another mode in Configuration &gt; &quot;Mount start-up mode&quot;.</translation>
    </message>
    <message>
        <source>Le démarrage avec le module de positionnement absolu demande ce module, qui n&apos;est pas activé : activez-le, ou choisissez un autre mode dans Configuration &gt; « Mode de démarrage de la monture ».</source>
        <translation>Starting with the absolute positioning module needs that module, which is not enabled: enable it, or choose another mode in Configuration &gt; &quot;Mount start-up mode&quot;.</translation>
    </message>
    <message>
        <source>Le démarrage sur les codeurs absolus demande des codeurs absolus, que la configuration de la monture n&apos;a pas : choisissez un autre mode dans Configuration &gt; « Mode de démarrage de la monture ».</source>
        <translation>Starting on the absolute encoders needs absolute encoders, which the mount&apos;s settings do not have: choose another mode in Configuration &gt; &quot;Mount start-up mode&quot;.</translation>
    </message>
    <message>
        <source>Aucun mode de démarrage n&apos;est choisi : choisissez-en un dans Configuration &gt; « Mode de démarrage de la monture ».</source>
        <translation>No start-up mode is chosen: choose one in Configuration &gt; &quot;Mount start-up mode&quot;.</translation>
    </message>
    <message>
        <source>Les variateurs ont perdu leur phasing et la monture n&apos;était pas parkée : choisissez « Executer un &quot;phasing&quot; des axes » dans Configuration &gt; « Mode de démarrage de la monture ».</source>
        <translation>The drives have lost their phasing and the mount was not parked: choose &apos;Perform a &quot;phasing&quot; of the axes&apos; in Configuration &gt; &quot;Mount start-up mode&quot;.</translation>
    </message>
    <message>
        <source>vitesse de l&apos;axe %1 jusqu&apos;à %2&quot;/s, au-delà de sa vitesse maximale de %3&quot;/s</source>
        <translation>speed of axis %1 up to %2&quot;/s, beyond its top speed of %3&quot;/s</translation>
    </message>
    <message>
        <source>accélération de l&apos;axe %1 jusqu&apos;à %2&quot;/s², au-delà de l&apos;accélération maximale de %3&quot;/s²</source>
        <translation>acceleration of axis %1 up to %2&quot;/s², beyond the top acceleration of %3&quot;/s²</translation>
    </message>
    <message>
        <source>hors d&apos;atteinte des axes de %1 à %2 TU (hauteur %3° à %4°) : %5</source>
        <translation>beyond the axes&apos; reach from %1 to %2 UT (elevation %3° to %4°): %5</translation>
    </message>
</context>
<context>
    <name>zarvik::TDLGFormWaitSatellite</name>
    <message>
        <source>Attente passage satellite</source>
        <translation>Waiting for the satellite pass</translation>
    </message>
    <message>
        <source> AH départ</source>
        <translation> Start HA</translation>
    </message>
    <message>
        <source> AH Arrivé</source>
        <translation> End HA</translation>
    </message>
    <message>
        <source> Coté Pied</source>
        <translation> Pier side</translation>
    </message>
    <message>
        <source> Tp passage (s)</source>
        <translation> Pass time (s)</translation>
    </message>
    <message>
        <source> Erreur ALPHA</source>
        <translation> ALPHA error</translation>
    </message>
    <message>
        <source> Erreur DELTA</source>
        <translation> DELTA error</translation>
    </message>
    <message>
        <source> Erreur DISTANCE</source>
        <translation> DISTANCE error</translation>
    </message>
    <message>
        <source>Contrôle de PID</source>
        <translation>PID control</translation>
    </message>
    <message>
        <source>Actuelles</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>Nouvelles</source>
        <translation>New</translation>
    </message>
    <message>
        <source>MAJ</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Monture EQ. Allemande</source>
        <translation>German EQ. mount</translation>
    </message>
    <message>
        <source>Dans le cas de ce type de </source>
        <translation>With this type of </translation>
    </message>
    <message>
        <source>monture, le suivi s&apos;arrête au </source>
        <translation>mount, tracking stops at </translation>
    </message>
    <message>
        <source>dépassement autorisé du </source>
        <translation>the allowed overrun past the </translation>
    </message>
    <message>
        <source>méridien. </source>
        <translation>meridian. </translation>
    </message>
    <message>
        <source>Le suivi intégral sur tout le </source>
        <translation>Tracking over the whole </translation>
    </message>
    <message>
        <source>ciel n&apos;est parfois pas </source>
        <translation>sky is sometimes not </translation>
    </message>
    <message>
        <source>possible.</source>
        <translation>possible.</translation>
    </message>
    <message>
        <source>ANNULER</source>
        <translation>CANCEL</translation>
    </message>
    <message>
        <source>Suivi camera</source>
        <translation>Camera tracking</translation>
    </message>
    <message>
        <source> Erreur AZ</source>
        <translation> AZ error</translation>
    </message>
    <message>
        <source> Erreur ELV</source>
        <translation> ELV error</translation>
    </message>
    <message>
        <source>Ne peut selectionner la camera avec l&apos;ID %1 ! Vérifier la liste des caméras !</source>
        <translation>Cannot select the camera with ID %1! Check the camera list!</translation>
    </message>
    <message>
        <source>Debut de la séquence de suivi de %1 dans</source>
        <translation>Tracking sequence of %1 starts in</translation>
    </message>
    <message>
        <source>Suivi de satellite (%1) en cours...</source>
        <translation>Tracking satellite (%1)...</translation>
    </message>
    <message>
        <source>Télescope à l&apos;Ouest</source>
        <translation>Telescope to the West</translation>
    </message>
    <message>
        <source>Télescope à l&apos;Est</source>
        <translation>Telescope to the East</translation>
    </message>
    <message>
        <source>Télescope au Sud</source>
        <translation>Telescope to the South</translation>
    </message>
    <message>
        <source>Télescope au Nord</source>
        <translation>Telescope to the North</translation>
    </message>
    <message>
        <source>Télescope en deçà en azimut</source>
        <translation>Telescope short in azimuth</translation>
    </message>
    <message>
        <source>Télescope au-delà en azimut</source>
        <translation>Telescope beyond in azimuth</translation>
    </message>
    <message>
        <source>Télescope trop bas</source>
        <translation>Telescope too low</translation>
    </message>
    <message>
        <source>Télescope trop haut</source>
        <translation>Telescope too high</translation>
    </message>
    <message>
        <source>Modèle actif</source>
        <translation>Model active</translation>
    </message>
    <message>
        <source>Modèle inactif</source>
        <translation>Model inactive</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Séquence de suivi du satellite (%1) terminée !</source>
        <translation>Tracking sequence of satellite (%1) finished!</translation>
    </message>
    <message>
        <source>Suivi du satellite (%1) interrompu : %2</source>
        <translation>Tracking of satellite (%1) interrupted: %2</translation>
    </message>
    <message>
        <source>Suivi du satellite (%1) abandonné : la monture a été parquée, arrêtée ou déplacée</source>
        <translation>Tracking of satellite (%1) abandoned: the mount was parked, stopped or moved</translation>
    </message>
    <message>
        <source>Suivi du satellite (%1) abandonné : la monture a été parquée</source>
        <translation>Tracking of satellite (%1) abandoned: the mount was parked</translation>
    </message>
    <message>
        <source>Suivi du satellite (%1) abandonné : la monture a été envoyée vers une autre cible</source>
        <translation>Tracking of satellite (%1) abandoned: the mount was sent to another target</translation>
    </message>
    <message>
        <source>Suivi du satellite (%1) abandonné : la monture a été arrêtée par un client (AbortSlew)</source>
        <translation>Tracking of satellite (%1) abandoned: the mount was stopped by a client (AbortSlew)</translation>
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
    <name>zarvik::TDlgCommutation</name>
    <message>
        <source>Commutation / Phasing</source>
        <translation>Commutation / Phasing</translation>
    </message>
    <message>
        <source>Connecter</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Axes</source>
        <translation>Axes</translation>
    </message>
    <message>
        <source>Axe 1</source>
        <translation>Axis 1</translation>
    </message>
    <message>
        <source>Axe 2</source>
        <translation>Axis 2</translation>
    </message>
    <message>
        <source>Recherche de la bonne phase</source>
        <translation>Finding the right phase</translation>
    </message>
    <message>
        <source>Puissance Moteur (%)</source>
        <translation>Motor power (%)</translation>
    </message>
    <message>
        <source>Exécuter</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>Les freins seront ouverts et fermés</source>
        <translation>The brakes will be released and engaged</translation>
    </message>
    <message>
        <source>Exercer le moteur</source>
        <translation>Exercise the motor</translation>
    </message>
    <message>
        <source>Démarrer</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Changer la phase</source>
        <translation>Change the phase</translation>
    </message>
    <message>
        <source>Nouvelle phase (°)</source>
        <translation>New phase (°)</translation>
    </message>
    <message>
        <source>Apl.</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Etat</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Valeur codeur :</source>
        <translation>Encoder value:</translation>
    </message>
    <message>
        <source>Commande moteur :</source>
        <translation>Motor command:</translation>
    </message>
    <message>
        <source>Angle de phase</source>
        <translation>Phase angle</translation>
    </message>
    <message>
        <source>Déconnecter</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>La monture est connectée : déconnectez-la avant d&apos;utiliser la commutation !</source>
        <translation>The mount is connected: disconnect it before using the commutation!</translation>
    </message>
    <message>
        <source>En cours...</source>
        <translation>In progress...</translation>
    </message>
    <message>
        <source>Connectio has failed : </source>
        <translation>Connection has failed: </translation>
    </message>
    <message>
        <source>%1 sec</source>
        <translation>%1 sec</translation>
    </message>
    <message>
        <source>Phasing terminé !!</source>
        <translation>Phasing finished!!</translation>
    </message>
    <message>
        <source>Arrêter</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Valeur codeur</source>
        <translation>Encoder value</translation>
    </message>
    <message>
        <source>Commande moteur</source>
        <translation>Motor command</translation>
    </message>
    <message>
        <source>Temps (sec)</source>
        <translation>Time (sec)</translation>
    </message>
    <message>
        <source>Opération en cours, fermeture impossible !</source>
        <translation>Operation in progress, cannot close!</translation>
    </message>
</context>
<context>
    <name>zarvik::TDlgPositionReference</name>
    <message>
        <source>Référence</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>Coordonnées de référence, la position actuelle de l&apos;axe optique du télescope sera la position ci dessous : </source>
        <translation>Reference coordinates, the current position of the telescope&apos;s optical axis will be the position below: </translation>
    </message>
    <message>
        <source>Equinoxe</source>
        <translation>Equinox</translation>
    </message>
    <message>
        <source>J2000.0</source>
        <translation>J2000.0</translation>
    </message>
    <message>
        <source>Apparent</source>
        <translation>Apparent</translation>
    </message>
    <message>
        <source>Coord. courantes</source>
        <translation>Current coord.</translation>
    </message>
    <message>
        <source>Utilise les coordonnées courantes</source>
        <translation>Uses the current coordinates</translation>
    </message>
    <message>
        <source>Recupère les coordonnées du presse papier</source>
        <translation>Gets the coordinates from the clipboard</translation>
    </message>
    <message>
        <source>Utiliser</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>zarvik::TElemSat</name>
    <message>
        <source>époque hors limites (année 00-99, jour 1 à 366,99)</source>
        <translation>epoch out of range (year 00-99, day 1 to 366.99)</translation>
    </message>
    <message>
        <source>inclinaison hors de 0-180°</source>
        <translation>inclination outside 0-180°</translation>
    </message>
    <message>
        <source>ascension droite du nœud hors de 0-360°</source>
        <translation>right ascension of the node outside 0-360°</translation>
    </message>
    <message>
        <source>argument du périgée hors de 0-360°</source>
        <translation>argument of perigee outside 0-360°</translation>
    </message>
    <message>
        <source>anomalie moyenne hors de 0-360°</source>
        <translation>mean anomaly outside 0-360°</translation>
    </message>
    <message>
        <source>excentricité hors de [0, 1)</source>
        <translation>eccentricity outside [0, 1)</translation>
    </message>
    <message>
        <source>mouvement moyen hors de ]0, 20] tours par jour</source>
        <translation>mean motion outside ]0, 20] revolutions per day</translation>
    </message>
    <message>
        <source>dérivées du mouvement moyen ou terme de freinage illisibles</source>
        <translation>mean motion derivatives or drag term unreadable</translation>
    </message>
    <message>
        <source>indicateur d&apos;espace lointain invalide</source>
        <translation>invalid deep-space flag</translation>
    </message>
    <message>
        <source>date de compilation invalide</source>
        <translation>invalid compilation date</translation>
    </message>
    <message>
        <source>Impossible d&apos;ouvrir le fichier : %1</source>
        <translation>Cannot open the file: %1</translation>
    </message>
    <message>
        <source>Erreur de lecture de flux : %1</source>
        <translation>Stream read error: %1</translation>
    </message>
    <message>
        <source>Erreur de lecture de flux</source>
        <translation>Stream read error</translation>
    </message>
    <message>
        <source>Erreur sur le fichier, n&apos;est pas au bon format</source>
        <translation>File error, not in the right format</translation>
    </message>
    <message>
        <source>Erreur sur le fichier, le nombre d&apos;enregistrements (%1) ne correspond pas à sa taille (%2 octets)</source>
        <translation>File error, the number of records (%1) does not match its size (%2 bytes)</translation>
    </message>
    <message>
        <source>Erreur sur le fichier, enregistrement %1 « %2 » : %3</source>
        <translation>File error, record %1 &quot;%2&quot;: %3</translation>
    </message>
    <message>
        <source>époque incomplète</source>
        <translation>incomplete epoch</translation>
    </message>
    <message>
        <source>époque illisible (point décimal absent en colonne 24)</source>
        <translation>unreadable epoch (no decimal point in column 24)</translation>
    </message>
    <message>
        <source>époque illisible (colonne %1)</source>
        <translation>unreadable epoch (column %1)</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormAdvancedSetup</name>
    <message>
        <source>Paramètres avancés</source>
        <translation>Advanced settings</translation>
    </message>
    <message>
        <source>Sécurité</source>
        <translation>Safety</translation>
    </message>
    <message>
        <source>Activer l&apos;arrêt des deux axes en cas de choc</source>
        <translation>Stop both axes on a shock</translation>
    </message>
    <message>
        <source>Nombre de pas codeurs tolérables</source>
        <translation>Tolerated encoder steps</translation>
    </message>
    <message>
        <source>Angle (calculé) Axe 1 :</source>
        <translation>Angle (computed) axis 1:</translation>
    </message>
    <message>
        <source>Angle (calculé) Axe 2 :</source>
        <translation>Angle (computed) axis 2:</translation>
    </message>
    <message>
        <source>Puissance max du contrôleur</source>
        <translation>Controller maximum power</translation>
    </message>
    <message>
        <source>En % par rapport au maximum, Axe 1</source>
        <translation>In % of the maximum, axis 1</translation>
    </message>
    <message>
        <source>Axe 2</source>
        <translation>Axis 2</translation>
    </message>
    <message>
        <source>Vitesses de guidage</source>
        <translation>Guide rates</translation>
    </message>
    <message>
        <source>Arrêt suivi sidéral</source>
        <translation>Sidereal tracking stop</translation>
    </message>
    <message>
        <source>Activer la surveillance au dessus de l&apos;horizon</source>
        <translation>Watch the elevation above the horizon</translation>
    </message>
    <message>
        <source>Si télescope en dessous de </source>
        <translation>If the telescope is below </translation>
    </message>
    <message>
        <source>° / à l&apos;horizon</source>
        <translation>° / horizon</translation>
    </message>
    <message>
        <source>Graphiques</source>
        <translation>Graphs</translation>
    </message>
    <message>
        <source>Temps de rétention des points (Min)</source>
        <translation>Point retention time (min)</translation>
    </message>
    <message>
        <source>Informations Optiques (ASCOM)</source>
        <translation>Optical information (ASCOM)</translation>
    </message>
    <message>
        <source>Diamètre télescope (m)</source>
        <translation>Telescope diameter (m)</translation>
    </message>
    <message>
        <source>Longueur focale (m)</source>
        <translation>Focal length (m)</translation>
    </message>
    <message>
        <source>Options ASCOM </source>
        <translation>ASCOM options </translation>
    </message>
    <message>
        <source>Ne pas executer le </source>
        <translation>Do not run </translation>
    </message>
    <message>
        <source>Autoriser le pointage, même si la monture n&apos;est pas en mode de suivi sidéral</source>
        <translation>Allow slews even when the mount is not tracking</translation>
    </message>
    <message>
        <source>Stopper le suivi sidéral</source>
        <translation>Stop sidereal tracking</translation>
    </message>
    <message>
        <source>Laisser suivre le telescope</source>
        <translation>Keep the telescope tracking</translation>
    </message>
    <message>
        <source>Action à réaliser en cas de déconnexion d&apos;un logiciel client, si le télescope est en mode de suivi sidéral</source>
        <translation>Action when a client program disconnects while the telescope is tracking</translation>
    </message>
    <message>
        <source>Securité</source>
        <translation>Security</translation>
    </message>
    <message>
        <source>Activer l&apos;accés sécurisé à la configuration de la monture</source>
        <translation>Protect the mount configuration with a password</translation>
    </message>
    <message>
        <source>(inchangé)</source>
        <translation>(unchanged)</translation>
    </message>
    <message>
        <source>Mot de passe </source>
        <translation>Password </translation>
    </message>
    <message>
        <source>Options de comportement</source>
        <translation>Behaviour options</translation>
    </message>
    <message>
        <source>Au démarrage si la monture est parkée, lors du dépark ne pas engager la vitesse sidérale, rester immobile.</source>
        <translation>At start-up, when the mount is parked, do not start sidereal tracking on unpark; stay still.</translation>
    </message>
    <message>
        <source>Positionnement absolu (par gravimètres)</source>
        <translation>Absolute positioning (gravity sensors)</translation>
    </message>
    <message>
        <source>Activer le positionnement absolu avec les capteurs de gravité</source>
        <translation>Enable absolute positioning with the gravity sensors</translation>
    </message>
    <message>
        <source>Afficher les messages d&apos;erreur d&apos;écart de distance</source>
        <translation>Show distance error messages</translation>
    </message>
    <message>
        <source>Intervalle d&apos;interrogation</source>
        <translation>Polling interval</translation>
    </message>
    <message>
        <source>Récupération de la monture</source>
        <translation>Mount recovery</translation>
    </message>
    <message>
        <source>Redemarrer monture sur choc/arrêt apres 10s</source>
        <translation>Restart the mount after a shock/stop after 10 s</translation>
    </message>
    <message>
        <source>Retirer le message aprés 10s</source>
        <translation>Remove the message after 10 s</translation>
    </message>
    <message>
        <source>Nombre de redemarrages max.</source>
        <translation>Maximum restarts</translation>
    </message>
    <message>
        <source>Phasing / initialisation</source>
        <translation>Phasing / initialisation</translation>
    </message>
    <message>
        <source>Phaser les deux axes séparemment</source>
        <translation>Phase both axes separately</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Axe Azimut (arcsec/sec)</source>
        <translation>Azimuth axis (arcsec/sec)</translation>
    </message>
    <message>
        <source>Axe Elevation (arcsec/sec)</source>
        <translation>Elevation axis (arcsec/sec)</translation>
    </message>
    <message>
        <source>Axe Alpha (arcsec/sec)</source>
        <translation>Alpha axis (arcsec/sec)</translation>
    </message>
    <message>
        <source>Axe Delta (arcsec/sec)</source>
        <translation>Delta axis (arcsec/sec)</translation>
    </message>
    <message>
        <source>2 sec</source>
        <translation>2 sec</translation>
    </message>
    <message>
        <source>2.5 sec</source>
        <translation>2.5 sec</translation>
    </message>
    <message>
        <source>3 sec</source>
        <translation>3 sec</translation>
    </message>
    <message>
        <source>3.5 sec</source>
        <translation>3.5 sec</translation>
    </message>
    <message>
        <source>4 sec</source>
        <translation>4 sec</translation>
    </message>
    <message>
        <source>5 sec</source>
        <translation>5 sec</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormAltazPIDsettings</name>
    <message>
        <source>Réglage PID suivi Altaz</source>
        <translation>Altaz tracking PID settings</translation>
    </message>
    <message>
        <source>Gain (P)</source>
        <translation>Gain (P)</translation>
    </message>
    <message>
        <source>Intégral (I)</source>
        <translation>Integral (I)</translation>
    </message>
    <message>
        <source>Appliquer</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Axe Azimut</source>
        <translation>Azimuth axis</translation>
    </message>
    <message>
        <source>Dérivatif (D)</source>
        <translation>Derivative (D)</translation>
    </message>
    <message>
        <source>Axe Elevation</source>
        <translation>Elevation axis</translation>
    </message>
    <message>
        <source>Erreurs</source>
        <translation>Errors</translation>
    </message>
    <message>
        <source>PID Altaz : </source>
        <translation>Altaz PID: </translation>
    </message>
    <message>
        <source>Erreur AZ : </source>
        <translation>AZ error: </translation>
    </message>
    <message>
        <source>Erreur ELV : </source>
        <translation>ELV error: </translation>
    </message>
    <message>
        <source>Erreur TOTALE : </source>
        <translation>TOTAL error: </translation>
    </message>
    <message>
        <source>Vitesses</source>
        <translation>Speeds</translation>
    </message>
    <message>
        <source>Vitesse AZ : </source>
        <translation>AZ speed: </translation>
    </message>
    <message>
        <source>Vitesse ELV : </source>
        <translation>ELV speed: </translation>
    </message>
    <message>
        <source>PID avancé</source>
        <translation>Advanced PID</translation>
    </message>
    <message>
        <source>Activer le PID Altaz de suivi</source>
        <translation>Enable the Altaz tracking PID</translation>
    </message>
    <message>
        <source>Ne garder que les dernières  </source>
        <translation>Keep only the last  </translation>
    </message>
    <message>
        <source>Corriger erreur AZ par cos(ELV)</source>
        <translation>Correct AZ error by cos(ELV)</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minutes</translation>
    </message>
    <message>
        <source>Effacer Plot AZ</source>
        <translation>Clear AZ plot</translation>
    </message>
    <message>
        <source>Effacer Plot ELV</source>
        <translation>Clear ELV plot</translation>
    </message>
    <message>
        <source>Forcer +/-10 arcsec</source>
        <translation>Force +/-10 arcsec</translation>
    </message>
    <message>
        <source>Forcer +/-5 arcsec</source>
        <translation>Force +/-5 arcsec</translation>
    </message>
    <message>
        <source>Forcer +/-1 arcsec</source>
        <translation>Force +/-1 arcsec</translation>
    </message>
    <message>
        <source>Erreur en Azimut</source>
        <translation>Azimuth error</translation>
    </message>
    <message>
        <source>Secondes</source>
        <translation>Seconds</translation>
    </message>
    <message>
        <source>Erreur en Arcsec</source>
        <translation>Error in arcsec</translation>
    </message>
    <message>
        <source>Erreur en Elevation</source>
        <translation>Elevation error</translation>
    </message>
    <message>
        <source>Erreur dans l&apos;entrée des parametres PID !</source>
        <translation>Error in the PID parameters entered!</translation>
    </message>
    <message>
        <source>L&apos;application du PID n&apos;est pas possible, axes de connecté ?</source>
        <translation>The PID cannot be applied, are the axes connected?</translation>
    </message>
    <message>
        <source>Actif</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Inactif</source>
        <translation>Inactive</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormDLGCoteTube</name>
    <message>
        <source>Coté du pied du tube</source>
        <translation>Pier side of the tube</translation>
    </message>
    <message>
        <source>La direction des codeurs définie précédemment doit être par rapport à une orientation de tube connue par rapport au pied </source>
        <translation>The encoder direction defined before must refer to a known tube orientation relative to the pier </translation>
    </message>
    <message>
        <source>Définition </source>
        <translation>Definition </translation>
    </message>
    <message>
        <source>à l&apos;Est du pied</source>
        <translation>East of the pier</translation>
    </message>
    <message>
        <source>à l&apos;Ouest du pied</source>
        <translation>West of the pier</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>O</source>
        <comment>west</comment>
        <translation>W</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormDisplayPosTel</name>
    <message>
        <source>Position de telescope</source>
        <translation>Telescope position</translation>
    </message>
    <message>
        <source>Click souris bouton gauche</source>
        <translation>Left mouse button click</translation>
    </message>
    <message>
        <source>Tube Est</source>
        <translation>Tube East</translation>
    </message>
    <message>
        <source>Tube Ouest</source>
        <translation>Tube West</translation>
    </message>
    <message>
        <source>Position de télescope : Az = %1.1f°  Elv = %1.1f° | AH = %s -&gt; RA = %s DEC = %s</source>
        <translation>Telescope position: Az = %1.1f°  Elv = %1.1f° | HA = %s -&gt; RA = %s DEC = %s</translation>
    </message>
    <message>
        <source>Déplacer le télescope sur ce point Alpha = %s Delta =%s (AZ = %1.1f °  Elevation = %1.1f °  AH = %s) ?</source>
        <translation>Move the telescope to this point Alpha = %s Delta =%s (AZ = %1.1f °  Elevation = %1.1f °  HA = %s)?</translation>
    </message>
    <message>
        <source>O</source>
        <comment>west</comment>
        <translation>W</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormDlgLastCalibration</name>
    <message>
        <source>Derniere position de calibration</source>
        <translation>Last calibration position</translation>
    </message>
    <message>
        <source>Coordonnées apparentes utilisées pour la calibration</source>
        <translation>Apparent coordinates used for the calibration</translation>
    </message>
    <message>
        <source>Coté du tube : </source>
        <translation>Tube side: </translation>
    </message>
    <message>
        <source>[Tube Ouest]</source>
        <translation>[Tube West]</translation>
    </message>
    <message>
        <source>[Tube Est]</source>
        <translation>[Tube East]</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormDlgLoader</name>
    <message>
        <source>Téléchargement</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormDlgPosAbsGravity</name>
    <message>
        <source>Température (°C) :</source>
        <translation>Temperature (°C):</translation>
    </message>
    <message>
        <source>Pression (hPa) :</source>
        <translation>Pressure (hPa):</translation>
    </message>
    <message>
        <source>Humidité (%RH) :</source>
        <translation>Humidity (%RH):</translation>
    </message>
    <message>
        <source>Angle Horaire</source>
        <translation>Hour angle</translation>
    </message>
    <message>
        <source>Declinaison</source>
        <translation>Declination</translation>
    </message>
    <message>
        <source>Coté du tube</source>
        <translation>Tube side</translation>
    </message>
    <message>
        <source>Décalage (RA)</source>
        <translation>Offset (RA)</translation>
    </message>
    <message>
        <source>Décalage (DEC)</source>
        <translation>Offset (DEC)</translation>
    </message>
    <message>
        <source>Décalage (total)</source>
        <translation>Offset (total)</translation>
    </message>
    <message>
        <source>Axe 1 (°)</source>
        <translation>Axis 1 (°)</translation>
    </message>
    <message>
        <source>Angle Phase 1 (°)</source>
        <translation>Phase angle 1 (°)</translation>
    </message>
    <message>
        <source>Décalage 1 (°)</source>
        <translation>Offset 1 (°)</translation>
    </message>
    <message>
        <source>Axe 2 (°)</source>
        <translation>Axis 2 (°)</translation>
    </message>
    <message>
        <source>Angle Phase 2 (°)</source>
        <translation>Phase angle 2 (°)</translation>
    </message>
    <message>
        <source>Décalage 2 (°)</source>
        <translation>Offset 2 (°)</translation>
    </message>
    <message>
        <source>Pos. absolu axes monture</source>
        <translation>Mount axes absolute pos.</translation>
    </message>
    <message>
        <source>Climat</source>
        <translation>Weather</translation>
    </message>
    <message>
        <source>Coord. Ciel</source>
        <translation>Sky coord.</translation>
    </message>
    <message>
        <source>Vecteurs</source>
        <translation>Vectors</translation>
    </message>
    <message>
        <source>Angle Moteurs</source>
        <translation>Motor angles</translation>
    </message>
    <message>
        <source>Utiliser cette position pour calibrer la position de la monture</source>
        <translation>Use this position to calibrate the mount position</translation>
    </message>
    <message>
        <source>Ouest</source>
        <translation>West</translation>
    </message>
    <message>
        <source>Est</source>
        <translation>East</translation>
    </message>
    <message>
        <source>Erreur : système pas prêt !</source>
        <translation>Error: system not ready!</translation>
    </message>
    <message>
        <source>Le recalibrage de la monture a échoué : %1</source>
        <translation>Re-referencing the mount failed: %1</translation>
    </message>
    <message>
        <source>Position de la monture recalibrée.</source>
        <translation>Mount position re-referenced.</translation>
    </message>
    <message>
        <source>Axe 1 X</source>
        <translation>Axis 1 X</translation>
    </message>
    <message>
        <source>Axe 1 Y</source>
        <translation>Axis 1 Y</translation>
    </message>
    <message>
        <source>Axe 1 Z</source>
        <translation>Axis 1 Z</translation>
    </message>
    <message>
        <source>Axe 2 X</source>
        <translation>Axis 2 X</translation>
    </message>
    <message>
        <source>Axe 2 Y</source>
        <translation>Axis 2 Y</translation>
    </message>
    <message>
        <source>Axe 2 Z</source>
        <translation>Axis 2 Z</translation>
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
    <name>zarvik::TFormFindHome</name>
    <message>
        <source>&quot;Trouver la position&quot;...</source>
        <translation>&quot;Find the position&quot;...</translation>
    </message>
    <message>
        <source>Mouvement en cours .... </source>
        <translation>Moving .... </translation>
    </message>
    <message>
        <source>Copier</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Axe ALPHA</source>
        <translation>ALPHA axis</translation>
    </message>
    <message>
        <source>Axe DELTA</source>
        <translation>DELTA axis</translation>
    </message>
    <message>
        <source> Position marque 1</source>
        <translation> Mark 1 position</translation>
    </message>
    <message>
        <source> Position marque 2</source>
        <translation> Mark 2 position</translation>
    </message>
    <message>
        <source> Ecart de marques</source>
        <translation> Mark difference</translation>
    </message>
    <message>
        <source> Secteur</source>
        <translation> Sector</translation>
    </message>
    <message>
        <source> Position courante</source>
        <translation> Current position</translation>
    </message>
    <message>
        <source> Position courante abs.</source>
        <translation> Current abs. position</translation>
    </message>
    <message>
        <source> Ecart/reference</source>
        <translation> Offset/reference</translation>
    </message>
    <message>
        <source> Reference abs. codeur</source>
        <translation> Encoder abs. reference</translation>
    </message>
    <message>
        <source> Reference AH</source>
        <translation> HA reference</translation>
    </message>
    <message>
        <source> Nouvelle pos. (Alpha)</source>
        <translation> New pos. (Alpha)</translation>
    </message>
    <message>
        <source> Coté du pied</source>
        <translation> Pier side</translation>
    </message>
    <message>
        <source> Reference DEC</source>
        <translation> DEC reference</translation>
    </message>
    <message>
        <source> Nouvelle pos. (Delta)</source>
        <translation> New pos. (Delta)</translation>
    </message>
    <message>
        <source> Indice</source>
        <translation> Index</translation>
    </message>
    <message>
        <source>Terminé !</source>
        <translation>Done!</translation>
    </message>
    <message>
        <source>coté Est</source>
        <translation>East side</translation>
    </message>
    <message>
        <source>coté Ouest</source>
        <translation>West side</translation>
    </message>
    <message>
        <source>Inconnue</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Recherche arrêtée</source>
        <translation>Search stopped</translation>
    </message>
    <message>
        <source>Recherche arrêtée avant d&apos;avoir trouvé les marques</source>
        <translation>Search stopped before the marks were found</translation>
    </message>
    <message>
        <source>Recherche refusée</source>
        <translation>Search refused</translation>
    </message>
    <message>
        <source>Recherche non terminée dans le temps prévu</source>
        <translation>Search not finished in the time allowed</translation>
    </message>
    <message>
        <source>Recherche interrompue, monture perdue</source>
        <translation>Search interrupted, mount lost</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormIPchanger</name>
    <message>
        <source>Changer adresse IP</source>
        <translation>Change IP address</translation>
    </message>
    <message>
        <source>Interfaces réseau</source>
        <translation>Network interfaces</translation>
    </message>
    <message>
        <source>Informations sur ce PC (donné à titre d&apos;information)</source>
        <translation>This PC (for information)</translation>
    </message>
    <message>
        <source>Adresse actuelle</source>
        <translation>Present address</translation>
    </message>
    <message>
        <source>Masque actuel</source>
        <translation>Present mask</translation>
    </message>
    <message>
        <source>Changer l&apos;adresse de cet axe</source>
        <translation>Change this axis&apos;s address</translation>
    </message>
    <message>
        <source>Adresse à établir</source>
        <translation>New address</translation>
    </message>
    <message>
        <source>Axe 1 (ALPHA ou AZIMUT)</source>
        <translation>Axis 1 (ALPHA or AZIMUTH)</translation>
    </message>
    <message>
        <source>Axe 2 (DELTA ou ELEVATION)</source>
        <translation>Axis 2 (DELTA or ELEVATION)</translation>
    </message>
    <message>
        <source>Obtenir addresse </source>
        <translation>Get address </translation>
    </message>
    <message>
        <source>Obtenir adresse</source>
        <translation>Get address</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Votre PC n&apos;a aucune interface Ethernet active !</source>
        <translation>Your PC has no active Ethernet interface!</translation>
    </message>
    <message>
        <source>axe 1 (Alpha/Azimutal)</source>
        <translation>axis 1 (Alpha/Azimuth)</translation>
    </message>
    <message>
        <source>axe 2 (Delta/Elevation)</source>
        <translation>axis 2 (Delta/Elevation)</translation>
    </message>
    <message>
        <source>Erreur %s, ouverture impossible : %s</source>
        <translation>Error %s, cannot open: %s</translation>
    </message>
    <message>
        <source>Le changement d&apos;addresse de %s a échoué !</source>
        <translation>Changing the address of %s failed!</translation>
    </message>
    <message>
        <source>Le reset de l&apos;axe %s a echoué !</source>
        <translation>Resetting %s failed!</translation>
    </message>
    <message>
        <source>Le contrôleur (%s  %s) a changé d&apos;addresse IP de %s vers %s !</source>
        <translation>The controller (%s  %s) changed its IP address from %s to %s!</translation>
    </message>
    <message>
        <source>La vérification ne pourra pas s&apos;effectuer car l&apos;adresse IP du PC est %s, et celle du contrôleur d&apos;axe n°%d est %s ! SVP changez l&apos;addresse IP du PC !</source>
        <translation>The check cannot be made because the PC&apos;s IP address is %s and that of the axis #%d controller is %s! Please change the PC&apos;s IP address!</translation>
    </message>
    <message>
        <source>Pas de réponse du contrôleur d&apos;axe n°%d à l&apos;adresse %s !</source>
        <translation>No answer from the axis #%d controller at address %s!</translation>
    </message>
    <message>
        <source>Ok, le contrôleur d&apos;axe n°%d a été vérifié avec succés sur %s !</source>
        <translation>Ok, the axis #%d controller was checked successfully at %s!</translation>
    </message>
    <message>
        <source>Un cycle ON/OFF doit être effectué sur le contrôleur pour que cette modification soit prise en compte, SVP faites le maintenant, puis cliquer &quot;OK&quot; !</source>
        <translation>The controller must be switched off and on for this change to take effect, please do it now, then click &quot;OK&quot;!</translation>
    </message>
    <message>
        <source>L&apos;adresse du PC (%d.%d.%d.%d) n&apos;est pas sur le même sous réseau que %s !</source>
        <translation>The PC&apos;s address (%d.%d.%d.%d) is not on the same subnet as %s!</translation>
    </message>
    <message>
        <source>L&apos;adresse %s n&apos;est pas une adresse IP valide !</source>
        <translation>The address %s is not a valid IP address!</translation>
    </message>
    <message>
        <source>L&apos;adresse %s ne peut pas être celle d&apos;un contrôleur !</source>
        <translation>The address %s cannot be a controller&apos;s!</translation>
    </message>
    <message>
        <source>L&apos;adresse %s est l&apos;adresse du réseau ou de diffusion !</source>
        <translation>The address %s is the network or broadcast address!</translation>
    </message>
    <message>
        <source>L&apos;adresse %s est celle du PC !</source>
        <translation>The address %s is the PC&apos;s!</translation>
    </message>
    <message>
        <source>L&apos;adresse %s est déjà celle de l&apos;autre axe !</source>
        <translation>The address %s is already the other axis&apos;s!</translation>
    </message>
    <message>
        <source>Attention ! Aucun changement d&apos;addresses ne sera effectué !</source>
        <translation>Warning! No address will be changed!</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormInterfaceStyle</name>
    <message>
        <source>Styles d&apos;interfaces</source>
        <translation>Interface styles</translation>
    </message>
    <message>
        <source>Normal (Windows)</source>
        <translation>Normal (Windows)</translation>
    </message>
    <message>
        <source>Styles</source>
        <translation>Styles</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormLogEvents</name>
    <message>
        <source>Monitoring des événements</source>
        <translation>Event monitoring</translation>
    </message>
    <message>
        <source>Cacher</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>Effacer</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Arrêt écriture log</source>
        <translation>Stop log display</translation>
    </message>
    <message>
        <source>Fichiers</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Tri du log</source>
        <translation>Log filter</translation>
    </message>
    <message>
        <source>Tout</source>
        <translation>All</translation>
    </message>
    <message>
        <source>ASCOM seulement</source>
        <translation>ASCOM only</translation>
    </message>
    <message>
        <source>Erreurs seulement</source>
        <translation>Errors only</translation>
    </message>
    <message>
        <source>Erreur+avertissements seulement</source>
        <translation>Errors+warnings only</translation>
    </message>
    <message>
        <source>1 (basique)</source>
        <translation>1 (basic)</translation>
    </message>
    <message>
        <source>4 (avancé)</source>
        <translation>4 (advanced)</translation>
    </message>
    <message>
        <source>Niveau de log</source>
        <translation>Log level</translation>
    </message>
    <message>
        <source>Plus &gt;&gt;</source>
        <translation>More &gt;&gt;</translation>
    </message>
    <message>
        <source>Chercher</source>
        <translation>Search</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormPOM_Status</name>
    <message>
        <source>Etat modèle/vitesse de pointage</source>
        <translation>Pointing model/speed status</translation>
    </message>
    <message>
        <source>Réfraction</source>
        <translation>Refraction</translation>
    </message>
    <message>
        <source>Correction de vitesse due à la réfraction</source>
        <translation>Speed correction from refraction</translation>
    </message>
    <message>
        <source>Vitesse RA (mas/sec) :</source>
        <translation>RA speed (mas/sec):</translation>
    </message>
    <message>
        <source>(arcsec/h)</source>
        <translation>(arcsec/h)</translation>
    </message>
    <message>
        <source>Vitesse DEC (mas/sec) :</source>
        <translation>DEC speed (mas/sec):</translation>
    </message>
    <message>
        <source>Modèle de pointage</source>
        <translation>Pointing model</translation>
    </message>
    <message>
        <source>Correction de vitesse due à au modèle de pointage</source>
        <translation>Speed correction from the pointing model</translation>
    </message>
    <message>
        <source>Modèle de pointage en position</source>
        <translation>Pointing model on position</translation>
    </message>
    <message>
        <source>Alpha avant modèle :</source>
        <translation>Alpha before model:</translation>
    </message>
    <message>
        <source>Delta avant modèle :</source>
        <translation>Delta before model:</translation>
    </message>
    <message>
        <source>Alpha aprés modèle :</source>
        <translation>Alpha after model:</translation>
    </message>
    <message>
        <source>Delta aprés modèle :</source>
        <translation>Delta after model:</translation>
    </message>
    <message>
        <source>Distance RA :</source>
        <translation>RA distance:</translation>
    </message>
    <message>
        <source>(angle au pôle)</source>
        <translation>(angle at the pole)</translation>
    </message>
    <message>
        <source>Distance DEC :</source>
        <translation>DEC distance:</translation>
    </message>
    <message>
        <source>Distance totale :</source>
        <translation>Total distance:</translation>
    </message>
    <message>
        <source>(au plus court)</source>
        <translation>(shortest)</translation>
    </message>
    <message>
        <source>Paramètres (résumé)</source>
        <translation>Parameters (summary)</translation>
    </message>
    <message>
        <source>Pas de modèle défini !</source>
        <translation>No model defined!</translation>
    </message>
    <message>
        <source>Distance AZ  :</source>
        <translation>AZ distance  :</translation>
    </message>
    <message>
        <source>Distance ELV :</source>
        <translation>ELV distance:</translation>
    </message>
    <message>
        <source>Réfraction : hauteur&lt;0 !</source>
        <translation>Refraction: elevation&lt;0!</translation>
    </message>
    <message>
        <source>Modèle de pointage : hauteur&lt;0 !</source>
        <translation>Pointing model: elevation&lt;0!</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormParking_Infos</name>
    <message>
        <source>Configuration de parking</source>
        <translation>Parking configuration</translation>
    </message>
    <message>
        <source> Azimut (°)</source>
        <translation> Azimuth (°)</translation>
    </message>
    <message>
        <source> Hauteur (°)</source>
        <translation> Elevation (°)</translation>
    </message>
    <message>
        <source> Angle Horaire (h)</source>
        <translation> Hour angle (h)</translation>
    </message>
    <message>
        <source> Delta (°)</source>
        <translation> Dec (°)</translation>
    </message>
    <message>
        <source> Coté tube</source>
        <translation> Tube side</translation>
    </message>
    <message>
        <source>Coté Est</source>
        <translation>East side</translation>
    </message>
    <message>
        <source>Coté Ouest</source>
        <translation>West side</translation>
    </message>
    <message>
        <source> Date de parking</source>
        <translation> Parking date</translation>
    </message>
    <message>
        <source> Angle phase Axe1</source>
        <translation> Phase angle Axis1</translation>
    </message>
    <message>
        <source> Angle phase Axe2</source>
        <translation> Phase angle Axis2</translation>
    </message>
    <message>
        <source> Codeur Axe1</source>
        <translation> Encoder Axis1</translation>
    </message>
    <message>
        <source> Codeur Axe2</source>
        <translation> Encoder Axis2</translation>
    </message>
    <message>
        <source>Aucune</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormPhasingSetup</name>
    <message>
        <source>Configuration phasing</source>
        <translation>Phasing configuration</translation>
    </message>
    <message>
        <source>0 à 15 W</source>
        <translation>0 to 15 W</translation>
    </message>
    <message>
        <source>0 à 15W</source>
        <translation>0 to 15W</translation>
    </message>
    <message>
        <source>Puissance tolérable axe1 (W)</source>
        <translation>Tolerable power axis1 (W)</translation>
    </message>
    <message>
        <source>Puissance tolérable axe2 (W)</source>
        <translation>Tolerable power axis2 (W)</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormPointagesAleatoires</name>
    <message>
        <source>Pointages aléatoires (tests)</source>
        <translation>Random pointings (tests)</translation>
    </message>
    <message>
        <source>Hauteur minimum (°) :</source>
        <translation>Minimum elevation (°) :</translation>
    </message>
    <message>
        <source>Elevation Maximum (°)</source>
        <translation>Maximum elevation (°)</translation>
    </message>
    <message>
        <source>| Declinaison max (°)| :</source>
        <translation>| Declination max (°)| :</translation>
    </message>
    <message>
        <source>Délai entre pointages (sec) :</source>
        <translation>Delay between pointings (sec) :</translation>
    </message>
    <message>
        <source>Vitesse max (°/sec) :</source>
        <translation>Max speed (°/sec) :</translation>
    </message>
    <message>
        <source>Acceleration max (°/sec²) :</source>
        <translation>Max acceleration (°/sec²) :</translation>
    </message>
    <message>
        <source>Axes</source>
        <translation>Axes</translation>
    </message>
    <message>
        <source>Deux axes</source>
        <translation>Both axes</translation>
    </message>
    <message>
        <source>Azimut    seul</source>
        <translation>Azimuth only</translation>
    </message>
    <message>
        <source>Alpha seul</source>
        <translation>RA only</translation>
    </message>
    <message>
        <source>Elevation seul</source>
        <translation>Elevation only</translation>
    </message>
    <message>
        <source>Delta seul</source>
        <translation>Dec only</translation>
    </message>
    <message>
        <source>Retournement méridien</source>
        <translation>Meridian flip</translation>
    </message>
    <message>
        <source>Autorisé</source>
        <translation>Allowed</translation>
    </message>
    <message>
        <source>Interdit</source>
        <translation>Banned</translation>
    </message>
    <message>
        <source>Systématique</source>
        <translation>Always</translation>
    </message>
    <message>
        <source>Extremums Meridien</source>
        <translation>Meridian extremes</translation>
    </message>
    <message>
        <source>Rotation autour du pole</source>
        <translation>Rotation around the pole</translation>
    </message>
    <message>
        <source>Démarrer</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stopper</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Erreur (processus terminé) : </source>
        <translation>Error (process ended) : </translation>
    </message>
    <message>
        <source>Arrêt forcé à cause d&apos;une erreur !</source>
        <translation>Forced stop because of an error!</translation>
    </message>
    <message>
        <source>STOP: erreur axes non connectés !</source>
        <translation>STOP: axes not connected!</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormProgressCompute</name>
    <message>
        <source>Calcul en cours ....</source>
        <translation>Computing ....</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormRaquetteJoyStick</name>
    <message>
        <source>Raquette par joystick</source>
        <translation>Joystick hand pad</translation>
    </message>
    <message>
        <source>Vit. :</source>
        <translation>Spd:</translation>
    </message>
    <message>
        <source>Vitesses de raquetage</source>
        <translation>Hand pad speeds</translation>
    </message>
    <message>
        <source>Vitesse n°%1 :</source>
        <translation>Speed #%1:</translation>
    </message>
    <message>
        <source>Vitesse n°1 = la plus lente</source>
        <translation>Speed #1 = the slowest</translation>
    </message>
    <message>
        <source>Vitesse n°4 = la plus rapide</source>
        <translation>Speed #4 = the fastest</translation>
    </message>
    <message>
        <source>Appliquer</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>&apos;%1&apos; n&apos;est pas une valeur numérique correcte</source>
        <translation>&apos;%1&apos; is not a valid number</translation>
    </message>
    <message>
        <source>O</source>
        <comment>west</comment>
        <translation>W</translation>
    </message>
    <message>
        <source>E/O</source>
        <comment>east/west</comment>
        <translation>E/W</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormReadOnlyParams</name>
    <message>
        <source>Paramètres (lecture seule)</source>
        <translation>Parameters (read only)</translation>
    </message>
    <message>
        <source>Paramètres</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Valeur</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Sauver</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Erreur d&apos;écriture de %1 : %2</source>
        <translation>Error writing %1: %2</translation>
    </message>
    <message>
        <source>Activé</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>Désactivé</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>Altitude (m)</source>
        <translation>Altitude (m)</translation>
    </message>
    <message>
        <source>Température (°C)</source>
        <translation>Temperature (°C)</translation>
    </message>
    <message>
        <source>Pression (mb)</source>
        <translation>Pressure (mb)</translation>
    </message>
    <message>
        <source>Humidité relative (%)</source>
        <translation>Relative humidity (%)</translation>
    </message>
    <message>
        <source>Fichier Log ?</source>
        <translation>Log file?</translation>
    </message>
    <message>
        <source>Niveau de Log</source>
        <translation>Log level</translation>
    </message>
    <message>
        <source>Type de monture</source>
        <translation>Mount type</translation>
    </message>
    <message>
        <source>Monture à Fourche</source>
        <translation>Fork mount</translation>
    </message>
    <message>
        <source>Monture Allemande</source>
        <translation>German mount</translation>
    </message>
    <message>
        <source>Monture Altaz</source>
        <translation>Alt-az mount</translation>
    </message>
    <message>
        <source>Pas de suivi sidéral aprés dépark</source>
        <translation>No sidereal tracking after unpark</translation>
    </message>
    <message>
        <source>Vitesse Max Axe 1 (°/sec)</source>
        <translation>Max speed axis 1 (°/sec)</translation>
    </message>
    <message>
        <source>Vitesse Max Axe 2 (°/sec)</source>
        <translation>Max speed axis 2 (°/sec)</translation>
    </message>
    <message>
        <source>Acceleration Max Axes (°/sec²)</source>
        <translation>Max axes acceleration (°/sec²)</translation>
    </message>
    <message>
        <source>Activer controle elevation mini.</source>
        <translation>Minimum elevation check enabled</translation>
    </message>
    <message>
        <source>Hauteur min. (°)</source>
        <translation>Min. elevation (°)</translation>
    </message>
    <message>
        <source>Codeurs absolus</source>
        <translation>Absolute encoders</translation>
    </message>
    <message>
        <source>Phase axe1 codeur abs. (°)</source>
        <translation>Phase axis1 abs. encoder (°)</translation>
    </message>
    <message>
        <source>Zero  axe1 codeur abs. (pas)</source>
        <translation>Zero  axis1 abs. encoder (steps)</translation>
    </message>
    <message>
        <source>Pas   axe1 codeur abs. (pas)</source>
        <translation>Steps axis1 abs. encoder (steps)</translation>
    </message>
    <message>
        <source>Phase axe2 codeur abs. (°)</source>
        <translation>Phase axis2 abs. encoder (°)</translation>
    </message>
    <message>
        <source>Zero  axe2 codeur abs. (pas)</source>
        <translation>Zero  axis2 abs. encoder (steps)</translation>
    </message>
    <message>
        <source>Pas   axe2 codeur abs. (pas)</source>
        <translation>Steps axis2 abs. encoder (steps)</translation>
    </message>
    <message>
        <source>Diametre telescope (mm)</source>
        <translation>Telescope diameter (mm)</translation>
    </message>
    <message>
        <source>Focale telescope (mm)</source>
        <translation>Telescope focal length (mm)</translation>
    </message>
    <message>
        <source>Temps de rétention graphique (min)</source>
        <translation>Graph retention time (min)</translation>
    </message>
    <message>
        <source>Parking - Azimut  (°)</source>
        <translation>Parking - Azimuth  (°)</translation>
    </message>
    <message>
        <source>Parking - Hauteur (°)</source>
        <translation>Parking - Elevation (°)</translation>
    </message>
    <message>
        <source>Parking - Angle Horaire (H)</source>
        <translation>Parking - Hour angle (H)</translation>
    </message>
    <message>
        <source>Parking - Declinaison   (°)</source>
        <translation>Parking - Declination   (°)</translation>
    </message>
    <message>
        <source>Monture Allemande, dégagement Est  - Tube Ouest (Min)</source>
        <translation>German mount, East clearance - Tube West (Min)</translation>
    </message>
    <message>
        <source>Monture Allemande, dégagement Ouest- Tube Est   (Min)</source>
        <translation>German mount, West clearance - Tube East (Min)</translation>
    </message>
    <message>
        <source>Securité de méridien ?</source>
        <translation>Meridian safety?</translation>
    </message>
    <message>
        <source>Zone transitoire de passage de méridien (Min)</source>
        <translation>Meridian crossing transition zone (Min)</translation>
    </message>
    <message>
        <source>Effectue un parking</source>
        <translation>Parks the mount</translation>
    </message>
    <message>
        <source>Stoppe le mvt sidéral</source>
        <translation>Stops sidereal tracking</translation>
    </message>
    <message>
        <source>Retournement sans notification</source>
        <translation>Flip without notice</translation>
    </message>
    <message>
        <source>Retournement avec notification</source>
        <translation>Flip with notice</translation>
    </message>
    <message>
        <source>Action à effectuer en cas de dépassement de méridien</source>
        <translation>Action when the meridian is passed</translation>
    </message>
    <message>
        <source>Nombre de pas par tour (codeur) Axe 1</source>
        <translation>Steps per turn (encoder) Axis 1</translation>
    </message>
    <message>
        <source>Nombre de pas par tour (codeur) Axe 2</source>
        <translation>Steps per turn (encoder) Axis 2</translation>
    </message>
    <message>
        <source>Controle des erreurs de poursuite activé ?</source>
        <translation>Tracking error check enabled?</translation>
    </message>
    <message>
        <source>Nbre de pas d&apos;erreur maximum</source>
        <translation>Max. error steps</translation>
    </message>
    <message>
        <source>Nbre de pas d&apos;erreur maximum Axe 1 (°)</source>
        <translation>Max. error steps Axis 1 (°)</translation>
    </message>
    <message>
        <source>Nbre de pas d&apos;erreur maximum Axe 2 (°)</source>
        <translation>Max. error steps Axis 2 (°)</translation>
    </message>
    <message>
        <source>Controle de descente sous l&apos;horizon ?</source>
        <translation>Below-horizon check?</translation>
    </message>
    <message>
        <source>Hauteur maximum (°)</source>
        <translation>Maximum elevation (°)</translation>
    </message>
    <message>
        <source>Vitesse de guidage axe 1 (arcsec/sec)</source>
        <translation>Guiding speed axis 1 (arcsec/sec)</translation>
    </message>
    <message>
        <source>Vitesse de guidage axe 2 (arcsec/sec)</source>
        <translation>Guiding speed axis 2 (arcsec/sec)</translation>
    </message>
    <message>
        <source>Courant maximum axe 1 (%)</source>
        <translation>Max current axis 1 (%)</translation>
    </message>
    <message>
        <source>Courant maximum axe 2 (%)</source>
        <translation>Max current axis 2 (%)</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormSatelliteSelector</name>
    <message>
        <source>Selection d&apos;un satellite à suivre</source>
        <translation>Selection of a satellite to track</translation>
    </message>
    <message>
        <source>Coller</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Satellite non trouvé !</source>
        <translation>Satellite not found!</translation>
    </message>
    <message>
        <source>Double click pour selectionner</source>
        <translation>Double click to select</translation>
    </message>
    <message>
        <source>MAJ  base TLE depuis internet</source>
        <translation>Update TLE database from the internet</translation>
    </message>
    <message>
        <source>TLE depuis un fichier</source>
        <translation>TLE from a file</translation>
    </message>
    <message>
        <source>Hauteur Min. Satellite passage (°)</source>
        <translation>Min. satellite pass elevation (°)</translation>
    </message>
    <message>
        <source>Le soleil doit être entre</source>
        <translation>The Sun must be between</translation>
    </message>
    <message>
        <source>(°) et</source>
        <translation>(°) and</translation>
    </message>
    <message>
        <source>de hauteur durant les passages</source>
        <translation>in elevation during the passes</translation>
    </message>
    <message>
        <source>Tous les passages sur</source>
        <translation>All passes over</translation>
    </message>
    <message>
        <source>6 h</source>
        <translation>6 h</translation>
    </message>
    <message>
        <source>12 h</source>
        <translation>12 h</translation>
    </message>
    <message>
        <source>1 J</source>
        <translation>1 day</translation>
    </message>
    <message>
        <source>2 J</source>
        <translation>2 days</translation>
    </message>
    <message>
        <source>3 J</source>
        <translation>3 days</translation>
    </message>
    <message>
        <source>5 J</source>
        <translation>5 days</translation>
    </message>
    <message>
        <source>7 J</source>
        <translation>7 days</translation>
    </message>
    <message>
        <source>15 J</source>
        <translation>15 days</translation>
    </message>
    <message>
        <source>1 Mois</source>
        <translation>1 month</translation>
    </message>
    <message>
        <source>2 Mois</source>
        <translation>2 months</translation>
    </message>
    <message>
        <source>3 Mois</source>
        <translation>3 months</translation>
    </message>
    <message>
        <source>4 Mois</source>
        <translation>4 months</translation>
    </message>
    <message>
        <source>5 Mois</source>
        <translation>5 months</translation>
    </message>
    <message>
        <source>6 Mois</source>
        <translation>6 months</translation>
    </message>
    <message>
        <source>1 An</source>
        <translation>1 year</translation>
    </message>
    <message>
        <source>Effectuer les calculs</source>
        <translation>Compute</translation>
    </message>
    <message>
        <source>Tenir compte du modèle de pointage</source>
        <translation>Apply the pointing model</translation>
    </message>
    <message>
        <source>Forcer une date différente</source>
        <translation>Force another date</translation>
    </message>
    <message>
        <source>N°</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Durée du passage (min)</source>
        <translation>Pass duration (min)</translation>
    </message>
    <message>
        <source>Haut. Soleil (°)</source>
        <translation>Sun elev. (°)</translation>
    </message>
    <message>
        <source>Date 1er visibilité (TU)</source>
        <translation>First visible (UT)</translation>
    </message>
    <message>
        <source>Azimut (°)</source>
        <translation>Azimuth (°)</translation>
    </message>
    <message>
        <source>Date hauteur max (TU)</source>
        <translation>Max elevation time (UT)</translation>
    </message>
    <message>
        <source>Hauteur max (°)</source>
        <translation>Max elevation (°)</translation>
    </message>
    <message>
        <source>Azimut max (°)</source>
        <translation>Azimuth at max (°)</translation>
    </message>
    <message>
        <source>Vitesse (h. max)</source>
        <translation>Speed (at max)</translation>
    </message>
    <message>
        <source>Eclipsé</source>
        <translation>Eclipsed</translation>
    </message>
    <message>
        <source>Altitude (km)</source>
        <translation>Altitude (km)</translation>
    </message>
    <message>
        <source>Date disparition (TU)</source>
        <translation>Disappearance (UT)</translation>
    </message>
    <message>
        <source>Début de passage</source>
        <translation>Pass start</translation>
    </message>
    <message>
        <source>Fin de passage</source>
        <translation>Pass end</translation>
    </message>
    <message>
        <source>AH :</source>
        <translation>HA:</translation>
    </message>
    <message>
        <source>AZ :</source>
        <translation>AZ:</translation>
    </message>
    <message>
        <source>ELV :</source>
        <translation>ELV:</translation>
    </message>
    <message>
        <source>Copier</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Utiliser profil horizon</source>
        <translation>Use horizon profile</translation>
    </message>
    <message>
        <source>Définir fichier</source>
        <translation>Choose file</translation>
    </message>
    <message>
        <source>PID Suivi satellite</source>
        <translation>Satellite tracking PID</translation>
    </message>
    <message>
        <source>Kp Proportionnel</source>
        <translation>Kp Proportional</translation>
    </message>
    <message>
        <source>Ki Integral</source>
        <translation>Ki Integral</translation>
    </message>
    <message>
        <source>Kd Derivative</source>
        <translation>Kd Derivative</translation>
    </message>
    <message>
        <source>Correction max (arcmin)</source>
        <translation>Max correction (arcmin)</translation>
    </message>
    <message>
        <source>Correction min (arcmin)</source>
        <translation>Min correction (arcmin)</translation>
    </message>
    <message>
        <source>Afficher graphiques</source>
        <translation>Show graphs</translation>
    </message>
    <message>
        <source>Utiliser camera de guidage pour finaliser le suivi</source>
        <translation>Use the guide camera to refine the tracking</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>Camera ID</source>
        <translation>Camera ID</translation>
    </message>
    <message>
        <source>X ref (pix)</source>
        <translation>X ref (pix)</translation>
    </message>
    <message>
        <source>Y ref (pix)</source>
        <translation>Y ref (pix)</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>Exposition (ms)</source>
        <translation>Exposure (ms)</translation>
    </message>
    <message>
        <source>Focale (mm)</source>
        <translation>Focal length (mm)</translation>
    </message>
    <message>
        <source>Dist. max (pix)</source>
        <translation>Max dist. (pix)</translation>
    </message>
    <message>
        <source>Démarrer la séquence de suivi dans les 60s (test/essais)</source>
        <translation>Start the tracking sequence within 60 s (test/trial)</translation>
    </message>
    <message>
        <source>Construire la trajectoire et préparer le télescope...</source>
        <translation>Build the trajectory and prepare the telescope...</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Passages visibles sur %1</source>
        <translation>Visible passes over %1</translation>
    </message>
    <message>
        <source>Nbre de satellites : %1</source>
        <translation>Number of satellites: %1</translation>
    </message>
    <message>
        <source>Aucun satellite n&apos;est selectionné !</source>
        <translation>No satellite is selected!</translation>
    </message>
    <message>
        <source>Erreur de construction de trajectoire : </source>
        <translation>Trajectory build error: </translation>
    </message>
    <message>
        <source>Aucun catalogue compilé pour l&apos;instant</source>
        <translation>No catalogue compiled yet</translation>
    </message>
    <message>
        <source>Non disponible : le modèle de pointage n&apos;est pas encore appliqué au suivi des satellites</source>
        <translation>Not available: the pointing model is not yet applied to satellite tracking</translation>
    </message>
    <message>
        <source>Passage dans la portée des axes</source>
        <translation>Pass within the axes&apos; reach</translation>
    </message>
    <message>
        <source>Passage %1.
La monture le suivra jusque-là, puis le passage prendra fin.</source>
        <translation>Pass %1.
The mount will follow it up to there, then the pass will end.</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormSelectAster</name>
    <message>
        <source>Selection astéroïde ou comète </source>
        <translation>Asteroid or comet selection </translation>
    </message>
    <message>
        <source>Chercher</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Mettre à jour</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Nom de l&apos;objet </source>
        <translation>Object name </translation>
    </message>
    <message>
        <source>Exemples : 2012 DV12, 2012DV12, Ceres, 1, 433, C/2005 L1, P/2010 A2</source>
        <translation>Examples: 2012 DV12, 2012DV12, Ceres, 1, 433, C/2005 L1, P/2010 A2</translation>
    </message>
    <message>
        <source>Nombre de comètes :</source>
        <translation>Number of comets:</translation>
    </message>
    <message>
        <source>Nombre d&apos;asteroides :</source>
        <translation>Number of asteroids:</translation>
    </message>
    <message>
        <source>Recherche....</source>
        <translation>Searching....</translation>
    </message>
    <message>
        <source>Bibliothèque d&apos;orbites %1 introuvable : recherche impossible !</source>
        <translation>Orbit library %1 not found: search impossible!</translation>
    </message>
    <message>
        <source>Fichier non trouvé : %1 !</source>
        <translation>File not found: %1!</translation>
    </message>
    <message>
        <source>Non trouvé !</source>
        <translation>Not found!</translation>
    </message>
    <message>
        <source>Erreur dans le décodage de la ligne du fichier MPC : %1 , ligne %2</source>
        <translation>Error decoding the MPC file&apos;s line: %1, line %2</translation>
    </message>
    <message>
        <source>Objet demandé %1 , a été trouvé %2, continuer la recherche ?</source>
        <translation>Object asked for: %1, found: %2, continue the search?</translation>
    </message>
    <message>
        <source>Trouvé : %1</source>
        <translation>Found: %1</translation>
    </message>
    <message>
        <source>Error while parsing comet file (line=%1, offset=%2) |%3|</source>
        <translation>Error while parsing comet file (line=%1, offset=%2) |%3|</translation>
    </message>
    <message>
        <source>Comet search error (%1) %2</source>
        <translation>Comet search error (%1) %2</translation>
    </message>
    <message>
        <source>%1 : %2 = %3 hors de son domaine %4</source>
        <translation>%1: %2 = %3 outside its domain %4</translation>
    </message>
    <message>
        <source>excentricité</source>
        <translation>eccentricity</translation>
    </message>
    <message>
        <source>demi-grand axe</source>
        <translation>semi-major axis</translation>
    </message>
    <message>
        <source>inclinaison</source>
        <translation>inclination</translation>
    </message>
    <message>
        <source>nœud ascendant</source>
        <translation>ascending node</translation>
    </message>
    <message>
        <source>argument du périhélie</source>
        <translation>argument of perihelion</translation>
    </message>
    <message>
        <source>anomalie moyenne</source>
        <translation>mean anomaly</translation>
    </message>
    <message>
        <source>moyen mouvement</source>
        <translation>mean daily motion</translation>
    </message>
    <message>
        <source>distance au périhélie</source>
        <translation>perihelion distance</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormSelectCompileTLE</name>
    <message>
        <source>Base des orbites (Internet)</source>
        <translation>Orbit database (Internet)</translation>
    </message>
    <message>
        <source>Tout selectionner</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Tout déselectionner</source>
        <translation>Deselect all</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Au moins un catalogue doit être selectionné !</source>
        <translation>At least one catalogue must be selected!</translation>
    </message>
    <message>
        <source>Erreur de recupération de la base : </source>
        <translation>Error retrieving the database: </translation>
    </message>
    <message>
        <source>Ok, terminé, la base des orbites (TLE) a été mise à jour !</source>
        <translation>OK, done: the orbit database (TLE) has been updated!</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormSetupAbsoluteRing</name>
    <message>
        <source>Configuration (Enc. Absolus)</source>
        <translation>Configuration (Abs. Enc.)</translation>
    </message>
    <message>
        <source>Numéro de série</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Entrer le numéro de série de la monture ou du contrôleur (127XXX) </source>
        <translation>Enter the serial number of the mount or of the controller (127XXX) </translation>
    </message>
    <message>
        <source>Monture à fourche</source>
        <translation>Fork mount</translation>
    </message>
    <message>
        <source>Positions monture visant au meridien / équateur sur les marques </source>
        <translation>Mount positions aiming at the meridian / equator on the marks </translation>
    </message>
    <message>
        <source>Angle horaire Meridien (AH = 0)</source>
        <translation>Meridian hour angle (HA = 0)</translation>
    </message>
    <message>
        <source>Declinaison = 0° </source>
        <translation>Declination = 0° </translation>
    </message>
    <message>
        <source>Monture équatoriale Allemande</source>
        <translation>German equatorial mount</translation>
    </message>
    <message>
        <source>Positions monture visant au pôle sur les marques </source>
        <translation>Mount positions aiming at the pole on the marks </translation>
    </message>
    <message>
        <source>Angle horaire (AH = +/- 6H)</source>
        <translation>Hour angle (HA = +/- 6H)</translation>
    </message>
    <message>
        <source>|Declinaison| = 90° </source>
        <translation>|Declination| = 90° </translation>
    </message>
    <message>
        <source>Monture Alt-Az</source>
        <translation>Alt-Az mount</translation>
    </message>
    <message>
        <source>Positions monture visant au Zenith et Azimut à l&apos;Est (90°) sur les marques</source>
        <translation>Mount positions aiming at the Zenith and Azimuth East (90°) on the marks</translation>
    </message>
    <message>
        <source>Azimut</source>
        <translation>Azimuth</translation>
    </message>
    <message>
        <source>Hauteur</source>
        <translation>Elevation</translation>
    </message>
    <message>
        <source>Pas codeurs</source>
        <translation>Encoder steps</translation>
    </message>
    <message>
        <source>Phase Moteur (°)</source>
        <translation>Motor phase (°)</translation>
    </message>
    <message>
        <source>Pas codeurs (décalage)</source>
        <translation>Encoder steps (shift)</translation>
    </message>
    <message>
        <source>Valeurs par défaut (sur la marque)</source>
        <translation>Default values (on the mark)</translation>
    </message>
    <message>
        <source>Décalage</source>
        <translation>Shift</translation>
    </message>
    <message>
        <source>Calcule un décalage initial</source>
        <translation>Computes an initial shift</translation>
    </message>
    <message>
        <source>Attention : changer ces valeurs sans  bonne connaissance du sujet risque de rendre la monture inopérante ou dégrader ses performances.</source>
        <translation>Caution: changing these values without good knowledge of the subject may make the mount inoperative or degrade its performance.</translation>
    </message>
    <message>
        <source>Pas encore de valeurs par défaut connues !</source>
        <translation>No default values known yet!</translation>
    </message>
    <message>
        <source>Numéro de série de monture (ou de contrôleur) invalide !</source>
        <translation>Invalid mount (or controller) serial number!</translation>
    </message>
    <message>
        <source>Valeur invalide : %1</source>
        <translation>Invalid value: %1</translation>
    </message>
    <message>
        <source>Phase moteur inconnue ou invalide (%1), entrer sa valeur (0 à 360°) !</source>
        <translation>Motor phase unknown or invalid (%1), enter its value (0 to 360°)!</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormSetupGeneral</name>
    <message>
        <source>Configuration du système</source>
        <translation>System configuration</translation>
    </message>
    <message>
        <source>Contrôleurs ION : interface série, codeurs relatifs</source>
        <translation>ION controllers: serial interface, relative encoders</translation>
    </message>
    <message>
        <source>Contrôleurs ION : interface Ethernet, codeurs relatifs</source>
        <translation>ION controllers: Ethernet interface, relative encoders</translation>
    </message>
    <message>
        <source>Contrôleur PRODIGY : interface Ethernet, codeurs absolus</source>
        <translation>PRODIGY controller: Ethernet interface, absolute encoders</translation>
    </message>
    <message>
        <source>Information géographiques</source>
        <translation>Geographic information</translation>
    </message>
    <message>
        <source>Conditions météo</source>
        <translation>Weather conditions</translation>
    </message>
    <message>
        <source>Température (°C)</source>
        <translation>Temperature (°C)</translation>
    </message>
    <message>
        <source>Pression (mb)</source>
        <translation>Pressure (mb)</translation>
    </message>
    <message>
        <source>Humidité relative (%)</source>
        <translation>Relative humidity (%)</translation>
    </message>
    <message>
        <source>Ecriture fichier journal, niveau</source>
        <translation>Write log file, level</translation>
    </message>
    <message>
        <source>1 (basique)</source>
        <translation>1 (basic)</translation>
    </message>
    <message>
        <source>4 (avancé)</source>
        <translation>4 (advanced)</translation>
    </message>
    <message>
        <source>Type de telescope</source>
        <translation>Telescope type</translation>
    </message>
    <message>
        <source>Equatorial Fourche (Axe1=Alpha, Axe2=Delta)</source>
        <translation>Equatorial fork (Axis1=Alpha, Axis2=Delta)</translation>
    </message>
    <message>
        <source>Equatorial Allemand (Axe1=Alpha, Axe2=Delta)</source>
        <translation>German equatorial (Axis1=Alpha, Axis2=Delta)</translation>
    </message>
    <message>
        <source>Alt-Azimutal (Axe1=Azimut, Axe2= Elev.)</source>
        <translation>Alt-azimuth (Axis1=Azimuth, Axis2= Elev.)</translation>
    </message>
    <message>
        <source>Configuration de démarrage de la monture</source>
        <translation>Mount start-up configuration</translation>
    </message>
    <message>
        <source>Retournement méridien Mount. Allemande</source>
        <translation>German mount meridian flip</translation>
    </message>
    <message>
        <source>Configuration Avancée</source>
        <translation>Advanced configuration</translation>
    </message>
    <message>
        <source>Axe n°1</source>
        <translation>Axis 1</translation>
    </message>
    <message>
        <source>Axe n°2</source>
        <translation>Axis 2</translation>
    </message>
    <message>
        <source>Vitesse et accélération (deux axes)</source>
        <translation>Speed and acceleration (both axes)</translation>
    </message>
    <message>
        <source>Vitesse max. de pointage (°/sec)</source>
        <translation>Max. slew speed (°/sec)</translation>
    </message>
    <message>
        <source>Accélération maximale (°/sec²)</source>
        <translation>Maximum acceleration (°/sec²)</translation>
    </message>
    <message>
        <source>Cette accélération est utilisée pour le pointage et le raquetage</source>
        <translation>This acceleration is used for slews and the hand pad</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Interface ethernet</source>
        <translation>Ethernet interface</translation>
    </message>
    <message>
        <source>Identique à l&apos;axe 1</source>
        <translation>Same as axis 1</translation>
    </message>
    <message>
        <source>Port de communication</source>
        <translation>Communication port</translation>
    </message>
    <message>
        <source>Numéro de port serie</source>
        <translation>Serial port number</translation>
    </message>
    <message>
        <source>NB : pour le MOXA, activer le FastFlush</source>
        <translation>NB: for the MOXA, enable FastFlush</translation>
    </message>
    <message>
        <source>Codeur et moteur</source>
        <translation>Encoder and motor</translation>
    </message>
    <message>
        <source>Nombre de pas par tours</source>
        <translation>Steps per turn</translation>
    </message>
    <message>
        <source>Echelle en arcsec/pas :</source>
        <translation>Scale in arcsec/step:</translation>
    </message>
    <message>
        <source>Resolution x2 (TI4000)</source>
        <translation>Resolution x2 (TI4000)</translation>
    </message>
    <message>
        <source>Inversion montage tête lecture codeur</source>
        <translation>Encoder read head mounted reversed</translation>
    </message>
    <message>
        <source>Cocher la case si le cable codeur sort à droite de la tête de lecture, axe pointant vers le bas.</source>
        <translation>Check if the encoder cable leaves the read head on the right, axis pointing down.</translation>
    </message>
    <message>
        <source>Sens codeurs</source>
        <translation>Encoder direction</translation>
    </message>
    <message>
        <source>Nbre de pôles élec. moteur</source>
        <translation>Motor electrical poles</translation>
    </message>
    <message>
        <source>Résistance moteur (Ohms)</source>
        <translation>Motor resistance (Ohms)</translation>
    </message>
    <message>
        <source>Pour information seulement, non critique</source>
        <translation>For information only, not critical</translation>
    </message>
    <message>
        <source>Définir le coté du pied pour lequel le sens codeur est défini ci dessus</source>
        <translation>Set the pier side for which the encoder direction above is defined</translation>
    </message>
    <message>
        <source>Défini le coté du pied auquel ce sens de codeur s&apos;applique</source>
        <translation>Sets the pier side this encoder direction applies to</translation>
    </message>
    <message>
        <source>AZIMUT</source>
        <translation>AZIMUTH</translation>
    </message>
    <message>
        <source>ELEVATION</source>
        <translation>ELEVATION</translation>
    </message>
    <message>
        <source>Augmente, Azimut augmente</source>
        <translation>Increases, azimuth increases</translation>
    </message>
    <message>
        <source>Augmente, Azimut diminue</source>
        <translation>Increases, azimuth decreases</translation>
    </message>
    <message>
        <source>Augmente, Hauteur augmente</source>
        <translation>Increases, elevation increases</translation>
    </message>
    <message>
        <source>Augmente, Hauteur diminue</source>
        <translation>Increases, elevation decreases</translation>
    </message>
    <message>
        <source>Sens Codeur (Hemisphère Nord)</source>
        <translation>Encoder direction (northern hemisphere)</translation>
    </message>
    <message>
        <source>Sens Codeur (Hemisphère Sud)</source>
        <translation>Encoder direction (southern hemisphere)</translation>
    </message>
    <message>
        <source>ALPHA</source>
        <translation>ALPHA</translation>
    </message>
    <message>
        <source>DELTA</source>
        <translation>DELTA</translation>
    </message>
    <message>
        <source>Augmente, Alpha augmente</source>
        <translation>Increases, alpha increases</translation>
    </message>
    <message>
        <source>Augmente, Alpha diminue</source>
        <translation>Increases, alpha decreases</translation>
    </message>
    <message>
        <source>Augmente, Delta augmente</source>
        <translation>Increases, delta increases</translation>
    </message>
    <message>
        <source>Augmente, Delta diminue</source>
        <translation>Increases, delta decreases</translation>
    </message>
    <message>
        <source>Adresse IP :</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>Altitude (m)</source>
        <translation>Altitude (m)</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormSetupGerman</name>
    <message>
        <source>Paramètres de pilotage de monture Allemande</source>
        <translation>German mount settings</translation>
    </message>
    <message>
        <source>Dégagement du télescope à l&apos;Est du méridien</source>
        <translation>Telescope clearance east of the meridian</translation>
    </message>
    <message>
        <source>Position maximum tube à l&apos;Est du pied, visant à l&apos;Ouest</source>
        <translation>Furthest tube position east of the pier, pointing west</translation>
    </message>
    <message>
        <source>en minutes, avant le méridien</source>
        <translation>in minutes, before the meridian</translation>
    </message>
    <message>
        <source>Dégagement du télescope à l&apos;Ouest du méridien</source>
        <translation>Telescope clearance west of the meridian</translation>
    </message>
    <message>
        <source>Position maximum tube à l&apos;Ouest du pied, visant vers l&apos;Est</source>
        <translation>Furthest tube position west of the pier, pointing east</translation>
    </message>
    <message>
        <source>en minutes, aprés le méridien</source>
        <translation>in minutes, after the meridian</translation>
    </message>
    <message>
        <source>Sécurité de passage au méridien</source>
        <translation>Meridian safety</translation>
    </message>
    <message>
        <source>Activer la surveillance, et agir si le tube étant à l&apos;ouest du pied dépasse de </source>
        <translation>Watch, and act when the tube west of the pier goes beyond </translation>
    </message>
    <message>
        <source>Agir si le tube est sur le point de heurter le pied en mode suivi.</source>
        <translation>Act when the tube is about to hit the pier while tracking.</translation>
    </message>
    <message>
        <source>minutes par rapport au dégagement Ouest aprés le méridien</source>
        <translation>minutes past the west clearance after the meridian</translation>
    </message>
    <message>
        <source>Actions à réaliser</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Parker la monture</source>
        <translation>Park the mount</translation>
    </message>
    <message>
        <source>Rien faire, seulement stopper la vitesse sidérale là où il se trouve.</source>
        <translation>Do nothing, only stop sidereal tracking where it is.</translation>
    </message>
    <message>
        <source>Faire un retournement sans notification</source>
        <translation>Flip without notice</translation>
    </message>
    <message>
        <source>Faire un retournement avec notification</source>
        <translation>Flip with notice</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Le dégagement Ouest doit dépasser le dégagement Est d&apos;au moins 5 minutes (Ouest : %1 min, Est : %2 min) !</source>
        <translation>The west clearance must exceed the east clearance by at least 5 minutes (west: %1 min, east: %2 min)!</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormSetupPOM</name>
    <message>
        <source>Paramètres modèle de pointage/vitesse</source>
        <translation>Pointing/speed model parameters</translation>
    </message>
    <message>
        <source>Correction de la position/vitesse du télescope par modèle de pointage</source>
        <translation>Correction of the telescope position/speed by pointing model</translation>
    </message>
    <message>
        <source>Fichier des éléments de correction</source>
        <translation>Correction elements file</translation>
    </message>
    <message>
        <source>Désactiver le pilotage des vitesses avec le modèle de pointage</source>
        <translation>Disable speed control with the pointing model</translation>
    </message>
    <message>
        <source>Fichier des éléments du modèle de pointage</source>
        <translation>Pointing model elements file</translation>
    </message>
    <message>
        <source>Fichiers éléments (*.cor *.COR)</source>
        <translation>Element files (*.cor *.COR)</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormSetupStartupMount</name>
    <message>
        <source>Connexion et démarrage de la monture</source>
        <translation>Mount connection and start-up</translation>
    </message>
    <message>
        <source>Configuration de démarrage</source>
        <translation>Start-up configuration</translation>
    </message>
    <message>
        <source>Executer un &quot;phasing&quot; des axes</source>
        <translation>Perform a &quot;phasing&quot; of the axes</translation>
    </message>
    <message>
        <source>Déparker la monture (si la monture n&apos;a pas été parkée, et un marche-arrêt a été effectué -&gt; phasing | si la monture n&apos;a pas été parkée, et un marche-arrêt non effectué -&gt; reprise de suivi)</source>
        <translation>Unpark the mount (if the mount was not parked and was switched off and on -&gt; phasing | if the mount was not parked and not switched off and on -&gt; tracking resumes)</translation>
    </message>
    <message>
        <source>Départ sur les marques de la monture (Cycle ON/OFF obligatoire sur le contrôleur)</source>
        <translation>Start on the mount&apos;s marks (OFF/ON cycle of the controller required)</translation>
    </message>
    <message>
        <source>Dernière position connue avant ERREUR</source>
        <translation>Last known position before ERROR</translation>
    </message>
    <message>
        <source>Utiliser le module de positionnement absolu</source>
        <translation>Use the absolute positioning module</translation>
    </message>
    <message>
        <source>Utiliser les codeurs absolus (démarrage normal)</source>
        <translation>Use the absolute encoders (normal start)</translation>
    </message>
    <message>
        <source> Monture parkée</source>
        <translation> Mount parked</translation>
    </message>
    <message>
        <source>OUI</source>
        <translation>YES</translation>
    </message>
    <message>
        <source>NON</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>Paramètres</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>La monture n&apos;a pas été parkée préalablement, pas d&apos;informations disponibles !</source>
        <translation>The mount was not parked before, no information available!</translation>
    </message>
    <message>
        <source>Paramètres de phasing</source>
        <translation>Phasing parameters</translation>
    </message>
    <message>
        <source>Paramètres de parking</source>
        <translation>Parking parameters</translation>
    </message>
    <message>
        <source>Paramètres des marques</source>
        <translation>Mark parameters</translation>
    </message>
    <message>
        <source>Réglage des phases de référence</source>
        <translation>Reference phase settings</translation>
    </message>
    <message>
        <source>Ce mode de démarrage n&apos;est pas supporté pour une monture ALTAZ !</source>
        <translation>This start-up mode is not supported on an ALTAZ mount!</translation>
    </message>
    <message>
        <source>Cette option n&apos;est pas valide, activer les capteurs de position !</source>
        <translation>This option is not valid, enable the position sensors!</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Oui</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Non</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>zarvik::TFormSetup_Shift_Init</name>
    <message>
        <source>Calcul de décalage initial</source>
        <translation>Initial shift computation</translation>
    </message>
    <message>
        <source>Vers l&apos;Ouest</source>
        <translation>Towards the West</translation>
    </message>
    <message>
        <source>Vers l&apos;Est</source>
        <translation>Towards the East</translation>
    </message>
    <message>
        <source>Vers le Nord</source>
        <translation>Towards the North</translation>
    </message>
    <message>
        <source>Vers le Sud</source>
        <translation>Towards the South</translation>
    </message>
    <message>
        <source>Décalage axe ALPHA (Arcmin)</source>
        <translation>Shift axis ALPHA (Arcmin)</translation>
    </message>
    <message>
        <source>Décalage axe DELTA (Arcmin)</source>
        <translation>Shift axis DELTA (Arcmin)</translation>
    </message>
    <message>
        <source>Calcule l&apos;écart codeur au démarrage de la monture constaté sans modèle de pointage après premiere astrometrie.</source>
        <translation>Computes the encoder offset at mount start-up found without pointing model after the first astrometry.</translation>
    </message>
</context>
<context>
    <name>zarvik::TForm_SetupInitPhase</name>
    <message>
        <source>Paramètres de démarrage avec les marques</source>
        <translation>Start-up parameters with the marks</translation>
    </message>
    <message>
        <source>Valeur codeur axe %s</source>
        <translation>Encoder value axis %s</translation>
    </message>
    <message>
        <source>Angle de Phase axe %s (°)</source>
        <translation>Phase angle axis %s (°)</translation>
    </message>
    <message>
        <source>Monture équatoriale</source>
        <translation>Equatorial mount</translation>
    </message>
    <message>
        <source>Angle horaire</source>
        <translation>Hour angle</translation>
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
        <source>Déclinaison</source>
        <translation>Declination</translation>
    </message>
    <message>
        <source>Position du tube / pied lorsque sur les marques</source>
        <translation>Tube / pier position when on the marks</translation>
    </message>
    <message>
        <source>à l&apos;Est du pied</source>
        <translation>east of the pier</translation>
    </message>
    <message>
        <source>à l&apos;Ouest du pied</source>
        <translation>west of the pier</translation>
    </message>
    <message>
        <source>Monture Altaz</source>
        <translation>Altaz mount</translation>
    </message>
    <message>
        <source>Azimut (°)</source>
        <translation>Azimuth (°)</translation>
    </message>
    <message>
        <source>Hauteur (°)</source>
        <translation>Elevation (°)</translation>
    </message>
    <message>
        <source>La valeur de l&apos;angle HORAIRE est incorrecte (doit être entre -12h et +12h) !</source>
        <translation>The HOUR angle value is wrong (must be between -12h and +12h)!</translation>
    </message>
    <message>
        <source>La valeur de DELTA est incorrecte (doit être entre -89° et +89°) !</source>
        <translation>The DEC value is wrong (must be between -89° and +89°)!</translation>
    </message>
    <message>
        <source>Valeur invalide !</source>
        <translation>Invalid value!</translation>
    </message>
    <message>
        <source>La valeur de la hauteur de la marque est négative et a été mise à zéro !</source>
        <translation>The mark&apos;s elevation was negative and has been set to zero!</translation>
    </message>
    <message>
        <source>La hauteur a été remise à %1.1f° au lieu de 90° (ou supérieur) !</source>
        <translation>The elevation was set back to %1.1f° instead of 90° (or more)!</translation>
    </message>
</context>
<context>
    <name>zarvik::TForm_SetupInitPhaseABS</name>
    <message>
        <source>Paramètres de phase</source>
        <translation>Phase parameters</translation>
    </message>
    <message>
        <source>Paramètre de phase avec les angles moteur égaux à zero</source>
        <translation>Phase parameter with the motor angles equal to zero</translation>
    </message>
    <message>
        <source>Angle de Phase axe %s (°)</source>
        <translation>Phase angle axis %s (°)</translation>
    </message>
    <message>
        <source>Monture à fourche</source>
        <translation>Fork mount</translation>
    </message>
    <message>
        <source>Attention, ces valeurs sont les phases moteurs qu&apos;on obtient avec la monture à l&apos;équateur et au méridien sur ses marques.</source>
        <translation>Caution, these values are the motor phases obtained with the mount at the equator and on the meridian on its marks.</translation>
    </message>
    <message>
        <source>Monture Allemande</source>
        <translation>German mount</translation>
    </message>
    <message>
        <source>Attention, ces valeurs sont les phases moteurs qu&apos;on obtient avec la monture qui regarde au pôle sur ses marques.</source>
        <translation>Caution, these values are the motor phases obtained with the mount looking at the pole on its marks.</translation>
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
    <name>zarvik::TMainForm</name>
    <message>
        <source>Acces réservé</source>
        <translation>Restricted access</translation>
    </message>
    <message>
        <source>Entrer le mot de passe</source>
        <translation>Enter the password</translation>
    </message>
    <message>
        <source>Zarvik ASTRO - Panneau de contrôle</source>
        <translation>Zarvik ASTRO - Control panel</translation>
    </message>
    <message>
        <source>Axe n°1</source>
        <translation>Axis #1</translation>
    </message>
    <message>
        <source>Axe n°2</source>
        <translation>Axis #2</translation>
    </message>
    <message>
        <source>Déconnecté</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>Plus d&apos;information sur cet axe</source>
        <translation>More information on this axis</translation>
    </message>
    <message>
        <source>Etat système :</source>
        <translation>System state:</translation>
    </message>
    <message>
        <source>Graphique position telescope</source>
        <translation>Telescope position graph</translation>
    </message>
    <message>
        <source>Equinoxe 2000</source>
        <translation>Equinox 2000</translation>
    </message>
    <message>
        <source>Temps sidéral :</source>
        <translation>Sidereal time:</translation>
    </message>
    <message>
        <source>Angle horaire :</source>
        <translation>Hour angle:</translation>
    </message>
    <message>
        <source>Azimut :</source>
        <translation>Azimuth:</translation>
    </message>
    <message>
        <source>Hauteur :</source>
        <translation>Elevation:</translation>
    </message>
    <message>
        <source>Erreur Alpha :</source>
        <translation>Alpha error:</translation>
    </message>
    <message>
        <source>Erreur Delta :</source>
        <translation>Delta error:</translation>
    </message>
    <message>
        <source>Erreur Az :</source>
        <translation>Az error:</translation>
    </message>
    <message>
        <source>Erreur Hauteur :</source>
        <translation>Elevation error:</translation>
    </message>
    <message>
        <source>Erreur axes :</source>
        <translation>Axes error:</translation>
    </message>
    <message>
        <source>Erreur totale :</source>
        <translation>Total error:</translation>
    </message>
    <message>
        <source>Vitesse axe 1 :</source>
        <translation>Axis 1 speed:</translation>
    </message>
    <message>
        <source>Vitesse axe 2 :</source>
        <translation>Axis 2 speed:</translation>
    </message>
    <message>
        <source>Puissance axe 1 :</source>
        <translation>Axis 1 power:</translation>
    </message>
    <message>
        <source>Puissance axe 2 :</source>
        <translation>Axis 2 power:</translation>
    </message>
    <message>
        <source>* Off 1</source>
        <translation>* Off 1</translation>
    </message>
    <message>
        <source>* Off 2</source>
        <translation>* Off 2</translation>
    </message>
    <message>
        <source>Ret. Mer.</source>
        <translation>Mer. flip</translation>
    </message>
    <message>
        <source>Provoque un retournement immediat de méridien de la monture</source>
        <translation>Flips the mount across the meridian at once</translation>
    </message>
    <message>
        <source>Coordonnées de pointage </source>
        <translation>Pointing coordinates </translation>
    </message>
    <message>
        <source>Cliquer pour changer de système de coordonnées</source>
        <translation>Click to change the coordinate system</translation>
    </message>
    <message>
        <source>Eq 2000.0</source>
        <translation>Eq 2000.0</translation>
    </message>
    <message>
        <source>Apparent</source>
        <translation>Apparent</translation>
    </message>
    <message>
        <source>ALLER!</source>
        <translation>GO!</translation>
    </message>
    <message>
        <source>Recupère les coordonnées du presse papier</source>
        <translation>Takes the coordinates from the clipboard</translation>
    </message>
    <message>
        <source>Recupère les coordonnées du zenith</source>
        <translation>Takes the coordinates of the zenith</translation>
    </message>
    <message>
        <source>STOPPER LE POINTAGE</source>
        <translation>STOP THE SLEW</translation>
    </message>
    <message>
        <source>Vitesse : ?</source>
        <translation>Speed: ?</translation>
    </message>
    <message>
        <source>Arrêt suivi sidéral</source>
        <translation>Stop sidereal tracking</translation>
    </message>
    <message>
        <source>Calibrer sur une position</source>
        <translation>Calibrate on a position</translation>
    </message>
    <message>
        <source>Cal.</source>
        <translation>Cal.</translation>
    </message>
    <message>
        <source>Fourni en lecture les dernieres coordonnées de calibration</source>
        <translation>Shows the last calibration coordinates</translation>
    </message>
    <message>
        <source>Suivi de satellites </source>
        <translation>Satellite tracking </translation>
    </message>
    <message>
        <source>Active la monture en mode de suivi de satellites</source>
        <translation>Puts the mount in satellite tracking mode</translation>
    </message>
    <message>
        <source>* TP 1</source>
        <translation>* TP 1</translation>
    </message>
    <message>
        <source>* TP 2</source>
        <translation>* TP 2</translation>
    </message>
    <message>
        <source>Parking (Coord. apparentes)</source>
        <translation>Parking (apparent coord.)</translation>
    </message>
    <message>
        <source>Angle hor.</source>
        <translation>Hour angle</translation>
    </message>
    <message>
        <source>Declinaison</source>
        <translation>Declination</translation>
    </message>
    <message>
        <source>Cliquer ici pour changer le signe</source>
        <translation>Click here to change the sign</translation>
    </message>
    <message>
        <source>H</source>
        <translation>H</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>Parker monture</source>
        <translation>Park mount</translation>
    </message>
    <message>
        <source>Vecteur vitesse différentielle</source>
        <translation>Differential rate vector</translation>
    </message>
    <message>
        <source>Prédéfini</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>Aucune</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Vitesse lunaire</source>
        <translation>Lunar rate</translation>
    </message>
    <message>
        <source>Vitesse solaire</source>
        <translation>Solar rate</translation>
    </message>
    <message>
        <source>Vitesse utilisateur</source>
        <translation>User rate</translation>
    </message>
    <message>
        <source>Vitesse comète/astéroïde</source>
        <translation>Comet/asteroid rate</translation>
    </message>
    <message>
        <source>Vitesse différentielle (arcsec/h)</source>
        <translation>Differential rate (arcsec/h)</translation>
    </message>
    <message>
        <source> Direction ALPHA</source>
        <translation> ALPHA direction</translation>
    </message>
    <message>
        <source> Direction DELTA</source>
        <translation> DELTA direction</translation>
    </message>
    <message>
        <source>Par rapport à la vitesse sidérale</source>
        <translation>Relative to the sidereal rate</translation>
    </message>
    <message>
        <source>RA/DEC</source>
        <translation>RA/DEC</translation>
    </message>
    <message>
        <source>Speed/P.A</source>
        <translation>Speed/P.A</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Configuration Monture</source>
        <translation>Mount configuration</translation>
    </message>
    <message>
        <source>Mode de démarrage de la monture</source>
        <translation>Mount start-up mode</translation>
    </message>
    <message>
        <source>Configuration Modèle de pointage</source>
        <translation>Pointing model configuration</translation>
    </message>
    <message>
        <source>Changer adresses IP contrôleur</source>
        <translation>Change controller IP addresses</translation>
    </message>
    <message>
        <source>Connecter!</source>
        <translation>Connect!</translation>
    </message>
    <message>
        <source>Affichage</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Montrer suivi des évenements...</source>
        <translation>Show event monitoring...</translation>
    </message>
    <message>
        <source>Détecter joystick</source>
        <translation>Detect joystick</translation>
    </message>
    <message>
        <source>Modèle de pointage/vitesse...</source>
        <translation>Pointing/rate model...</translation>
    </message>
    <message>
        <source>Style d&apos;interface...</source>
        <translation>Interface style...</translation>
    </message>
    <message>
        <source>Pointages aléatoires...</source>
        <translation>Random pointings...</translation>
    </message>
    <message>
        <source>Positionnement absolu...</source>
        <translation>Absolute positioning...</translation>
    </message>
    <message>
        <source>Table des paramètres (lecture seule)</source>
        <translation>Parameter table (read only)</translation>
    </message>
    <message>
        <source>Ingénierie</source>
        <translation>Engineering</translation>
    </message>
    <message>
        <source>Commutation</source>
        <translation>Commutation</translation>
    </message>
    <message>
        <source>A propos</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Style</translation>
    </message>
    <message>
        <source>Azimut</source>
        <translation>Azimuth</translation>
    </message>
    <message>
        <source>Hauteur</source>
        <translation>Elevation</translation>
    </message>
    <message>
        <source>M</source>
        <translation>M</translation>
    </message>
    <message>
        <source>Vitesse : %1 &apos;&apos;/sec</source>
        <translation>Speed: %1 &apos;&apos;/sec</translation>
    </message>
    <message>
        <source>Vitesse : %1 &apos;/sec</source>
        <translation>Speed: %1 &apos;/sec</translation>
    </message>
    <message>
        <source>Vitesse : %1 °/sec</source>
        <translation>Speed: %1 °/sec</translation>
    </message>
    <message>
        <source>Mot de passe invalide !</source>
        <translation>Invalid password!</translation>
    </message>
    <message>
        <source>Priorité temps réel refusée : guidage et suivi moins précis</source>
        <translation>Real-time priority refused: guiding and tracking less precise</translation>
    </message>
    <message>
        <source>Réglages non enregistrés : %1</source>
        <translation>Settings not saved: %1</translation>
    </message>
    <message>
        <source>Les réglages ne peuvent pas être enregistrés, ils seront perdus à la fermeture : %1</source>
        <translation>The settings cannot be saved, they will be lost when the program ends: %1</translation>
    </message>
    <message>
        <source>Le télescope est en parking ou en déplacement, SVP, attendez la fin de ces mouvements avant de vous déconnecter !</source>
        <translation>The telescope is parking or moving, please wait for the end of these moves before disconnecting!</translation>
    </message>
    <message>
        <source>Connexion en cours</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>La monture n&apos;a pas répondu au démarrage de la connexion !</source>
        <translation>The mount did not answer when the connection started!</translation>
    </message>
    <message>
        <source>La connexion a été fermée pendant le démarrage !</source>
        <translation>The connection was closed during the start-up!</translation>
    </message>
    <message>
        <source>Le démarrage de la monture n&apos;a pas abouti dans le temps imparti !</source>
        <translation>The mount did not finish its start-up in the allowed time!</translation>
    </message>
    <message>
        <source>Suivi sidéral</source>
        <translation>Sidereal tracking</translation>
    </message>
    <message>
        <source>Stop sidéral</source>
        <translation>Stop sidereal</translation>
    </message>
    <message>
        <source>Voulez vous vraiment vous deconnecter ? Attention, le telescope n&apos;est pas parqué et va continuer à se déplacer en vitesse sidérale !</source>
        <translation>Do you really want to disconnect? Warning, the telescope is not parked and will keep moving at the sidereal rate!</translation>
    </message>
    <message>
        <source>Voulez vous vraiment vous deconnecter ? Attention, le telescope n&apos;est pas parqué et le mouvement en cours va continuer sans contrôle !</source>
        <translation>Do you really want to disconnect? Warning, the telescope is not parked and the move under way will go on uncontrolled!</translation>
    </message>
    <message>
        <source>Voulez vous vraiment vous deconnecter ? Attention, le telescope n&apos;est pas parqué !</source>
        <translation>Do you really want to disconnect? Warning, the telescope is not parked!</translation>
    </message>
    <message>
        <source>La sortie de ce programme lors des opérations de pointage n&apos;est pas autorisé !</source>
        <translation>Leaving this program during pointing operations is not allowed!</translation>
    </message>
    <message>
        <source>Une connection ASCOM est active par %1 client(s), Il n&apos;est trés conseillé de fermer cette application ! Continuer ?</source>
        <translation>An ASCOM connection is active with %1 client(s), closing this application is strongly discouraged! Continue?</translation>
    </message>
    <message>
        <source>Ceci va stopper le suivi sidéral, continuer ?</source>
        <translation>This will stop sidereal tracking, continue?</translation>
    </message>
    <message>
        <source>SVP : Parquez / ou stopper le suivi sidéral de la monture avant de quitter !</source>
        <translation>Please park the mount or stop sidereal tracking before quitting!</translation>
    </message>
    <message>
        <source>Déconnecter</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>Connecté !</source>
        <translation>Connected!</translation>
    </message>
    <message>
        <source>En attente</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>Monture à Fourche</source>
        <translation>Fork mount</translation>
    </message>
    <message>
        <source>Monture Allemande</source>
        <translation>German mount</translation>
    </message>
    <message>
        <source>Monture Altaz</source>
        <translation>Alt-az mount</translation>
    </message>
    <message>
        <source>La hauteur du télescope est trop basse (%1.1f °), arrêt du mouvement sidéral ! Voulez vous deplacer le telescope sur une position sure ?</source>
        <translation>The telescope is too low (%1.1f °), sidereal tracking stopped! Do you want to move the telescope to a safe position?</translation>
    </message>
    <message>
        <source>Le télescope a été arrêté avant le zénith, que l&apos;axe de hauteur ne peut passer : le suivi sidéral est arrêté. La raquette peut le faire redescendre.</source>
        <translation>The telescope was stopped before the zenith, which the elevation axis cannot pass: sidereal tracking is stopped. The hand pad can move it back down.</translation>
    </message>
    <message>
        <source>Le télescope est arrivé en limite de retournement au méridien, effectuer le retournement maintenant ?</source>
        <translation>The telescope has reached the meridian flip limit, flip now?</translation>
    </message>
    <message>
        <source>Aucun retournement n&apos;a été effectué, le telescope est en arrêt sidéral !</source>
        <translation>No flip was made, sidereal tracking is stopped!</translation>
    </message>
    <message>
        <source>Il y a désaccord entre la position de la monture et celle donnée par les accéléromètres (Distance %1.1f° &gt; %1.1f°) ! Corriger ?</source>
        <translation>The mount&apos;s position and the accelerometers&apos; disagree (distance %1.1f° &gt; %1.1f°)! Correct it?</translation>
    </message>
    <message>
        <source>Erreur lors du chargement du fichier de modèle de pointage : %s</source>
        <translation>Error while loading the pointing model file: %s</translation>
    </message>
    <message>
        <source>Connecter</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Nbre de client(s) connecté : %1</source>
        <translation>Connected client(s): %1</translation>
    </message>
    <message>
        <source>En cours de connexion...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>En cours de suivi sidéral</source>
        <translation>Sidereal tracking</translation>
    </message>
    <message>
        <source>Suivi : cible perdue !</source>
        <translation>Tracking: target lost!</translation>
    </message>
    <message>
        <source>Suivi : vitesses conservées</source>
        <translation>Tracking: rates kept</translation>
    </message>
    <message>
        <source>Suivi : objet hors d&apos;atteinte des axes</source>
        <translation>Tracking: object beyond the axes&apos; reach</translation>
    </message>
    <message>
        <source>Pulseguide en cours...</source>
        <translation>Pulse guiding...</translation>
    </message>
    <message>
        <source>Stoppé</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>En cours de parking...</source>
        <translation>Parking...</translation>
    </message>
    <message>
        <source>Parké, attente de dépark</source>
        <translation>Parked, waiting for unpark</translation>
    </message>
    <message>
        <source>Pointage vers...</source>
        <translation>Slewing to...</translation>
    </message>
    <message>
        <source>En cours de calibration absolue</source>
        <translation>Absolute calibration</translation>
    </message>
    <message>
        <source>Pointage terminé...</source>
        <translation>Slew completed...</translation>
    </message>
    <message>
        <source>Erreur de connexion !</source>
        <translation>Connection error!</translation>
    </message>
    <message>
        <source>Calibration Home terminée...</source>
        <translation>Home calibration completed...</translation>
    </message>
    <message>
        <source>&quot;Homed&quot;...</source>
        <translation>&quot;Homed&quot;...</translation>
    </message>
    <message>
        <source>En cours de recherche (homing)</source>
        <translation>Searching (homing)</translation>
    </message>
    <message>
        <source>Limites de positions atteintes !</source>
        <translation>Position limits reached!</translation>
    </message>
    <message>
        <source>Recentrage raquette</source>
        <translation>Hand pad centring</translation>
    </message>
    <message>
        <source>Pointage de préparation sur satellite...</source>
        <translation>Slewing to the satellite pass start...</translation>
    </message>
    <message>
        <source>Attente du passage visible du satellite...</source>
        <translation>Waiting for the visible satellite pass...</translation>
    </message>
    <message>
        <source>Suivi de satellite en cours</source>
        <translation>Satellite tracking</translation>
    </message>
    <message>
        <source>Déconnexion en cours...</source>
        <translation>Disconnecting...</translation>
    </message>
    <message>
        <source>Freinage d&apos;urgence</source>
        <translation>Emergency braking</translation>
    </message>
    <message>
        <source>Défaut de contrôleur (%1) : freinage en cours...</source>
        <translation>Drive fault (%1): braking...</translation>
    </message>
    <message>
        <source>Stoppé : défaut de contrôleur (%1)</source>
        <translation>Stopped: drive fault (%1)</translation>
    </message>
    <message>
        <source>Départ du pointage...</source>
        <translation>Slew starting...</translation>
    </message>
    <message>
        <source>Recherche des marques (find home) en cours</source>
        <translation>Finding home</translation>
    </message>
    <message>
        <source>Suivi sidéral stoppé : télescope trop bas !</source>
        <translation>Sidereal tracking stopped: telescope too low!</translation>
    </message>
    <message>
        <source>Etat inconnu !</source>
        <translation>Unknown state!</translation>
    </message>
    <message>
        <source>Etat Inconnu !</source>
        <translation>Unknown State!</translation>
    </message>
    <message>
        <source>Initialisation</source>
        <translation>Initialisation</translation>
    </message>
    <message>
        <source>Axe inactif</source>
        <translation>Axis inactive</translation>
    </message>
    <message>
        <source>Axe &quot;phasing&quot;</source>
        <translation>Axis &quot;phasing&quot;</translation>
    </message>
    <message>
        <source>Axe mode &quot;suivi&quot;</source>
        <translation>Axis &quot;tracking&quot; mode</translation>
    </message>
    <message>
        <source>Axe mode &quot;pointage&quot;</source>
        <translation>Axis &quot;slewing&quot; mode</translation>
    </message>
    <message>
        <source>Axe en parking</source>
        <translation>Axis parking</translation>
    </message>
    <message>
        <source>Axe parké</source>
        <translation>Axis parked</translation>
    </message>
    <message>
        <source>Spécial</source>
        <translation>Special</translation>
    </message>
    <message>
        <source>Axe en raquettage</source>
        <translation>Axis moved by hand pad</translation>
    </message>
    <message>
        <source>Axe mode &quot;bloqué&quot;</source>
        <translation>Axis &quot;locked&quot; mode</translation>
    </message>
    <message>
        <source>Défaut contrôleur</source>
        <translation>Drive fault</translation>
    </message>
    <message>
        <source>Axes en &quot;homing&quot;</source>
        <translation>Axes &quot;homing&quot;</translation>
    </message>
    <message>
        <source>Axes en calibration</source>
        <translation>Axes calibrating</translation>
    </message>
    <message>
        <source>Axes en &quot;pulse&quot; de guidage</source>
        <translation>Axes in guiding &quot;pulse&quot;</translation>
    </message>
    <message>
        <source>Axes en boucle ouverte</source>
        <translation>Axes in open loop</translation>
    </message>
    <message>
        <source>Axes en attente satellite</source>
        <translation>Axes waiting for the satellite</translation>
    </message>
    <message>
        <source>Axes en suivi de satellite</source>
        <translation>Axes tracking a satellite</translation>
    </message>
    <message>
        <source>??????</source>
        <translation>??????</translation>
    </message>
    <message>
        <source>Phasing au démarrage</source>
        <translation>Phasing at start-up</translation>
    </message>
    <message>
        <source>Dépark au démarrage</source>
        <translation>Unpark at start-up</translation>
    </message>
    <message>
        <source>Marques au démarrage</source>
        <translation>Marks at start-up</translation>
    </message>
    <message>
        <source>Reprise sur erreur au démarrage</source>
        <translation>Recovery from error at start-up</translation>
    </message>
    <message>
        <source>Reprise sur position absolue</source>
        <translation>Recovery on absolute position</translation>
    </message>
    <message>
        <source>Démarrage mode absolu</source>
        <translation>Absolute mode start-up</translation>
    </message>
    <message>
        <source>Etat de démarrage inconnu !</source>
        <translation>Unknown start-up mode!</translation>
    </message>
    <message>
        <source>La commutation tient une liaison avec un axe : fermez-la avant de connecter la monture !</source>
        <translation>The commutation dialog holds a link to an axis: close it before connecting the mount!</translation>
    </message>
    <message>
        <source>Coordonnées de pointage (Coord. App)</source>
        <translation>Pointing coordinates (App. coord.)</translation>
    </message>
    <message>
        <source>Coordonnées de pointage (Equinoxe 2000.0)</source>
        <translation>Pointing coordinates (Equinox 2000.0)</translation>
    </message>
    <message>
        <source>Deconnecte le modeur Axe 1</source>
        <translation>Disconnects the axis 1 motor</translation>
    </message>
    <message>
        <source>Deconnecte le modeur Axe 2</source>
        <translation>Disconnects the axis 2 motor</translation>
    </message>
    <message>
        <source>Test la fiche pour les asteroides</source>
        <translation>Tests the asteroid window</translation>
    </message>
    <message>
        <source>Erreur de saisie des coordonnées de parking !</source>
        <translation>Park coordinates entry error!</translation>
    </message>
    <message>
        <source>Il faut être connecté à la monture poour connaitre la position de calibration !</source>
        <translation>The mount must be connected to know the calibration position!</translation>
    </message>
    <message>
        <source>La distance d&apos;offset demandée est trop importante !</source>
        <translation>The requested offset distance is too large!</translation>
    </message>
    <message>
        <source>La trajectoire du satellite est trop courte ou ne convient pas pour ce type de monture !</source>
        <translation>The satellite trajectory is too short or unsuitable for this mount type!</translation>
    </message>
    <message>
        <source>Le debut de suivi du passage du satellite arrive dans moins de %1 secondes, cet évènement ne pourra pas être suivi !</source>
        <translation>The satellite pass starts in less than %1 seconds, it cannot be tracked!</translation>
    </message>
    <message>
        <source>Voulez vous pointer sur l&apos;objet %1 (Alpha=%2, Delta=%3) Vitesse (&quot;/h) = %4,  %5</source>
        <translation>Do you want to point at the object %1 (Alpha=%2, Delta=%3) Rate (&quot;/h) = %4,  %5</translation>
    </message>
    <message>
        <source>Ceci conditionne la précision de démarrage de la monture et le calage des codeurs absolus sur une position, Etes vous bien sur(e) que la monture est sur une position réelle sur le ciel ?</source>
        <translation>This sets the mount&apos;s start-up accuracy and the absolute encoders&apos; alignment on a position. Are you sure the mount points at a real position in the sky?</translation>
    </message>
    <message>
        <source>OK, calibration acceptée, décalage AH= %1 pas, DEC= %2 pas, distance angulaire AH= %3  DELTA= %4</source>
        <translation>OK, calibration accepted, shift HA= %1 steps, DEC= %2 steps, angular distance HA= %3  DELTA= %4</translation>
    </message>
    <message>
        <source>Indiquez de quel coté se trouve le tube</source>
        <translation>Tell on which side the tube is</translation>
    </message>
    <message>
        <source>Contrôleur (%s) : problème de surtempérature !</source>
        <translation>Controller (%s): over-temperature fault!</translation>
    </message>
    <message>
        <source>Contrôleur (%s) : problème de commutation !</source>
        <translation>Controller (%s): commutation fault!</translation>
    </message>
    <message>
        <source>Contrôleur (%s) : problème de sur-tension !</source>
        <translation>Controller (%s): over-voltage fault!</translation>
    </message>
    <message>
        <source>Contrôleur (%s) : problème de sous-tension !</source>
        <translation>Controller (%s): under-voltage fault!</translation>
    </message>
    <message>
        <source>Contrôleur (%s) : problème de tension VBUS* !</source>
        <translation>Controller (%s): VBUS* voltage fault!</translation>
    </message>
    <message>
        <source>Contrôleur (%s) : problème de surcourant !</source>
        <translation>Controller (%s): over-current fault!</translation>
    </message>
    <message>
        <source>!! ERREUR !! Contrôleur (%s) : problème de dépassement de l&apos;erreur de trajectoire admissible (choc ou butée ?) !</source>
        <translation>!! ERROR !! Controller (%s): the allowed trajectory error was exceeded (knock or end stop?)!</translation>
    </message>
    <message>
        <source>Le prochain mode de démarrage a été forcé sur démarrage sur les marques !</source>
        <translation>The next start-up mode has been forced to start-up on the marks!</translation>
    </message>
    <message>
        <source>Le prochain mode de démarrage a été forcé sur démarrage par phasing !</source>
        <translation>The next start-up mode has been forced to start-up by phasing!</translation>
    </message>
    <message>
        <source>Le prochain mode de démarrage a été forcé sur le mode &quot;auto-recovery&quot; !</source>
        <translation>The next start-up mode has been forced to &quot;auto-recovery&quot;!</translation>
    </message>
    <message>
        <source>Le prochain mode de démarrage a été forcé sur le mode &quot;Codeurs absolus&quot; !</source>
        <translation>The next start-up mode has been forced to &quot;Absolute encoders&quot;!</translation>
    </message>
    <message>
        <source>Déparker monture</source>
        <translation>Unpark mount</translation>
    </message>
    <message>
        <source>O</source>
        <comment>west</comment>
        <translation>W</translation>
    </message>
    <message>
        <source> Vitesse AZIMUT</source>
        <translation> AZIMUTH speed</translation>
    </message>
    <message>
        <source> Vitesse HAUTEUR</source>
        <translation> ELEVATION speed</translation>
    </message>
    <message>
        <source> Cté Tube</source>
        <translation> Tube side</translation>
    </message>
    <message>
        <source>, + vitesses</source>
        <translation>, + rates</translation>
    </message>
    <message>
        <source>Distance par rapport à la position courante</source>
        <translation>Distance from the current position</translation>
    </message>
    <message>
        <source>Non Actif</source>
        <translation>Not active</translation>
    </message>
    <message>
        <source>Trop loin !</source>
        <translation>Too far!</translation>
    </message>
    <message>
        <source>[Tube Est]</source>
        <translation>[Tube East]</translation>
    </message>
    <message>
        <source>[Tube Ouest]</source>
        <translation>[Tube West]</translation>
    </message>
    <message>
        <source>Modèle de pointage actif</source>
        <translation>Pointing model active</translation>
    </message>
    <message>
        <source>Modèle de pointage inactif</source>
        <translation>Pointing model inactive</translation>
    </message>
    <message>
        <source>LUNE</source>
        <translation>MOON</translation>
    </message>
    <message>
        <source>SOLEIL</source>
        <translation>SUN</translation>
    </message>
    <message>
        <source>Une erreur est intervenue (%1) : %2</source>
        <translation>An error occurred (%1): %2</translation>
    </message>
    <message>
        <source> - Reprise automatique dans 10s...</source>
        <translation> - Automatic restart in 10s...</translation>
    </message>
    <message>
        <source>- &quot;Oui&quot; : la monture repart, &quot;Non&quot; : la monture reste déconnectée.</source>
        <translation>- &quot;Yes&quot;: the mount restarts, &quot;No&quot;: the mount stays disconnected.</translation>
    </message>
    <message>
        <source>Une erreur fatale est intervenue (%1) ! La connexion au système est coupée, il est recommandé de réaliser un cycle ON/OFF sur le contrôleur, de repositionner le télescope, et de se reconnecter, l&apos;erreur est : %2</source>
        <translation>A fatal error occurred (%1)! The connection to the system is cut; switching the controller off and on, moving the telescope back to a known position and connecting again is recommended. The error is: %2</translation>
    </message>
    <message>
        <source> ALPHA (2000)</source>
        <translation> ALPHA (2000)</translation>
    </message>
    <message>
        <source> ALPHA (app.)</source>
        <translation> ALPHA (app.)</translation>
    </message>
    <message>
        <source> DELTA (2000)</source>
        <translation> DELTA (2000)</translation>
    </message>
    <message>
        <source> DELTA (app.)</source>
        <translation> DELTA (app.)</translation>
    </message>
    <message>
        <source>Arsec/min</source>
        <translation>Arcsec/min</translation>
    </message>
    <message>
        <source>Angle P.A (°)</source>
        <translation>P.A angle (°)</translation>
    </message>
    <message>
        <source>Positif = aller vers l&apos;EST (RA croissants)</source>
        <translation>Positive = towards the EAST (increasing RA)</translation>
    </message>
    <message>
        <source>Positif = aller vers le NORD (DEC croissants)</source>
        <translation>Positive = towards the NORTH (increasing DEC)</translation>
    </message>
    <message>
        <source>Entrée refusée, %1 : %2</source>
        <translation>Entry refused, %1: %2</translation>
    </message>
    <message>
        <source>Offset Alpha</source>
        <translation>Alpha offset</translation>
    </message>
    <message>
        <source>Offset Delta</source>
        <translation>Delta offset</translation>
    </message>
    <message>
        <source>Objet suivi</source>
        <translation>Followed object</translation>
    </message>
    <message>
        <source>Alpha (2000) :</source>
        <translation>Alpha (2000):</translation>
    </message>
    <message>
        <source>Delta (2000) :</source>
        <translation>Delta (2000):</translation>
    </message>
    <message>
        <source>Distance :</source>
        <translation>Distance:</translation>
    </message>
    <message>
        <source>Vitesse Alpha :</source>
        <translation>Alpha rate:</translation>
    </message>
    <message>
        <source>Vitesse Delta :</source>
        <translation>Delta rate:</translation>
    </message>
    <message>
        <source>Vitesse utilisateur refusée : %1&quot;/s en ALPHA, %2&quot;/s en DELTA, la monture ne suit pas au-delà de %3&quot;/s !</source>
        <translation>User rate refused: %1&quot;/s in ALPHA, %2&quot;/s in DELTA, the mount does not track beyond %3&quot;/s!</translation>
    </message>
    <message>
        <source>Il y a désaccord entre le côté du pied de la monture et celui donné par les accéléromètres (tube côté %1 selon les accéléromètres) ! Corriger en passant la référence de ce côté ?</source>
        <translation>The mount&apos;s pier side and the accelerometers&apos; disagree (tube on the %1 side according to the accelerometers)! Correct by moving the reference to that side?</translation>
    </message>
    <message>
        <source>Ouest</source>
        <translation>West</translation>
    </message>
    <message>
        <source>Est</source>
        <translation>East</translation>
    </message>
    <message>
        <source>la connexion n&apos;a pas abouti dans le temps imparti (%1 s) : le panneau attend peut-être une réponse de l&apos;opérateur</source>
        <translation>the connection did not complete within the allowed time (%1 s): the panel may be waiting for an answer from the operator</translation>
    </message>
    <message>
        <source>Réglages des axes invalides : %1</source>
        <translation>Invalid axis settings: %1</translation>
    </message>
    <message>
        <source>Axe Azimutal</source>
        <translation>Azimuth axis</translation>
    </message>
    <message>
        <source>Axe Alpha</source>
        <translation>Alpha axis</translation>
    </message>
    <message>
        <source>Axe Elevation</source>
        <translation>Elevation axis</translation>
    </message>
    <message>
        <source>Axe Delta</source>
        <translation>Delta axis</translation>
    </message>
    <message>
        <source>Axe Derotateur</source>
        <translation>Derotator axis</translation>
    </message>
    <message>
        <source>Echec de l&apos;arrêt du mouvement manuel : </source>
        <translation>The manual move could not be stopped: </translation>
    </message>
    <message>
        <source>Voulez vous vraiment vous deconnecter ? Attention, le telescope n&apos;est pas parqué : la monture alt-azimutale sera arrêtée sur ses deux axes et ne suivra plus le ciel !</source>
        <translation>Do you really want to disconnect? Beware, the telescope is not parked: the alt-azimuth mount will be stopped on both axes and will no longer follow the sky!</translation>
    </message>
    <message>
        <source>Le passage du satellite est %1 : il ne peut pas être suivi !</source>
        <translation>The satellite pass is %1: it cannot be followed!</translation>
    </message>
    <message>
        <source>Le passage du satellite est %1.
La monture le suivra jusqu&apos;au début de cette partie, où le passage prendra fin. Suivre ce passage ?</source>
        <translation>The satellite pass is %1.
The mount will follow it up to the start of that part, where the pass will end. Follow this pass?</translation>
    </message>
</context>
<context>
    <name>zarvik::TNumberEdit</name>
    <message>
        <source>aucune valeur</source>
        <translation>no value</translation>
    </message>
</context>
<context>
    <name>zarvik::TOrbitAsterComputer</name>
    <message>
        <source>date à plus de %1 ans de l&apos;époque des éléments (limite de l&apos;intégration)</source>
        <translation>date more than %1 years from the epoch of the elements (limit of the integration)</translation>
    </message>
    <message>
        <source>orbite non calculable : %1</source>
        <translation>orbit cannot be computed: %1</translation>
    </message>
    <message>
        <source>position non finie</source>
        <translation>position not finite</translation>
    </message>
    <message>
        <source>bibliothèque d&apos;orbites non initialisée</source>
        <translation>orbit library not initialised</translation>
    </message>
    <message>
        <source>vitesse non finie</source>
        <translation>rate not finite</translation>
    </message>
    <message>
        <source>Mercure</source>
        <translation>Mercury</translation>
    </message>
    <message>
        <source>Vénus</source>
        <translation>Venus</translation>
    </message>
    <message>
        <source>la Terre</source>
        <translation>the Earth</translation>
    </message>
    <message>
        <source>Mars</source>
        <translation>Mars</translation>
    </message>
    <message>
        <source>Jupiter</source>
        <translation>Jupiter</translation>
    </message>
    <message>
        <source>Saturne</source>
        <translation>Saturn</translation>
    </message>
    <message>
        <source>Uranus</source>
        <translation>Uranus</translation>
    </message>
    <message>
        <source>Neptune</source>
        <translation>Neptune</translation>
    </message>
    <message>
        <source>date ou pas d&apos;intégration non numérique</source>
        <translation>integration date or step is not a number</translation>
    </message>
    <message>
        <source>intégration interrompue le %1 TT : aucun pas, si court soit-il, ne tient l&apos;erreur dans sa borne</source>
        <translation>integration stopped on %1 TT: no step, however short, kept the error within its bound</translation>
    </message>
    <message>
        <source>impact : la trajectoire entre dans %1 le %2 TT, pas de position au-delà</source>
        <translation>impact: the path enters %1 on %2 TT, no place beyond</translation>
    </message>
    <message>
        <source>intégration interrompue le %1 TT : orbite hors du domaine de ses équations</source>
        <translation>integration stopped on %1 TT: orbit outside the domain of its equations</translation>
    </message>
    <message>
        <source>intégration interrompue le %1 TT : plus de pas que son budget n&apos;en accorde (%2 pas, et plus avec le temps parcouru)</source>
        <translation>integration stopped on %1 TT: more steps than its budget allows (%2 steps, and more with the time covered)</translation>
    </message>
    <message>
        <source>capture par %1 : l&apos;intégration a épuisé son budget de pas près de la planète le %2 TT</source>
        <translation>capture by %1: the integration spent its step budget near the planet on %2 TT</translation>
    </message>
    <message>
        <source>le Soleil</source>
        <translation>the Sun</translation>
    </message>
    <message>
        <source>intégration interrompue, sans raison donnée par la bibliothèque d&apos;orbites</source>
        <translation>integration stopped, without a reason given by the orbit library</translation>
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
    <message>
        <source>Alpha (heures)</source>
        <translation>Alpha (hours)</translation>
    </message>
    <message>
        <source>Alpha (minutes)</source>
        <translation>Alpha (minutes)</translation>
    </message>
    <message>
        <source>Alpha (secondes)</source>
        <translation>Alpha (seconds)</translation>
    </message>
    <message>
        <source>Delta (degrés)</source>
        <translation>Delta (degrees)</translation>
    </message>
    <message>
        <source>Delta (minutes)</source>
        <translation>Delta (minutes)</translation>
    </message>
    <message>
        <source>Delta (secondes)</source>
        <translation>Delta (seconds)</translation>
    </message>
</context>
<context>
    <name>zarvik::TPanelDateTime</name>
    <message>
        <source>Jour :</source>
        <translation>Day:</translation>
    </message>
    <message>
        <source>Mois :</source>
        <translation>Month:</translation>
    </message>
    <message>
        <source>An :</source>
        <translation>Year:</translation>
    </message>
    <message>
        <source>Heure :</source>
        <translation>Hour:</translation>
    </message>
    <message>
        <source>Minutes :</source>
        <translation>Minutes:</translation>
    </message>
    <message>
        <source>Secondes :</source>
        <translation>Seconds:</translation>
    </message>
    <message>
        <source>&amp;Actuel</source>
        <translation>&amp;Now</translation>
    </message>
    <message>
        <source>Erreur dans la lecture/conversion de la date !!</source>
        <translation>Error reading/converting the date!!</translation>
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
    <name>zarvik::TPanelLongLat</name>
    <message>
        <source>Lieu</source>
        <translation>Place</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>Nord</source>
        <translation>North</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>Est</source>
        <translation>East</translation>
    </message>
    <message>
        <source>Altitude (m)</source>
        <translation>Altitude (m)</translation>
    </message>
    <message>
        <source>Pays</source>
        <translation>Country</translation>
    </message>
</context>
<context>
    <name>zarvik::TTStatusAxisForm</name>
    <message>
        <source>L&apos;axe %1 n&apos;a pas été connecté ou a été déconnecté récemment !</source>
        <translation>Axis %1 was not connected or was disconnected recently!</translation>
    </message>
    <message>
        <source>Erreur de position : </source>
        <translation>Position error: </translation>
    </message>
    <message>
        <source>Pas codeurs</source>
        <translation>Encoder steps</translation>
    </message>
    <message>
        <source>Puissance </source>
        <translation>Power </translation>
    </message>
    <message>
        <source>% com</source>
        <translation>% com</translation>
    </message>
    <message>
        <source>Vitesse</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>pas/sec</source>
        <translation>steps/sec</translation>
    </message>
    <message>
        <source>Facteur dérivatif</source>
        <translation>Derivative factor</translation>
    </message>
    <message>
        <source>Derivatif</source>
        <translation>Derivative</translation>
    </message>
    <message>
        <source>Position absolue</source>
        <translation>Absolute position</translation>
    </message>
    <message>
        <source>Fichier de configuration PID</source>
        <translation>PID configuration file</translation>
    </message>
    <message>
        <source>Fichiers de configuration</source>
        <translation>Configuration files</translation>
    </message>
    <message>
        <source>Etat de l&apos;axe</source>
        <translation>Axis state</translation>
    </message>
    <message>
        <source>Encodeurs</source>
        <translation>Encoders</translation>
    </message>
    <message>
        <source> Position réelle encodeur</source>
        <translation> Actual encoder position</translation>
    </message>
    <message>
        <source> Erreur de position</source>
        <translation> Position error</translation>
    </message>
    <message>
        <source> Stat. err. pos</source>
        <translation> Pos. err. stats</translation>
    </message>
    <message>
        <source> Position commandée</source>
        <translation> Commanded position</translation>
    </message>
    <message>
        <source> Vitesse Commandée</source>
        <translation> Commanded speed</translation>
    </message>
    <message>
        <source> Accélération Com.</source>
        <translation> Commanded acc.</translation>
    </message>
    <message>
        <source> Vitesse (Pas/cycles)</source>
        <translation> Speed (steps/cycle)</translation>
    </message>
    <message>
        <source> Vitesse (Pas/sec)</source>
        <translation> Speed (steps/sec)</translation>
    </message>
    <message>
        <source> Reférence</source>
        <translation> Reference</translation>
    </message>
    <message>
        <source> Diff. référence</source>
        <translation> Reference diff.</translation>
    </message>
    <message>
        <source> Position absolue</source>
        <translation> Absolute position</translation>
    </message>
    <message>
        <source>Montrer les graphiques d&apos;erreur de position, et de commande</source>
        <translation>Show the position error and command graphs</translation>
    </message>
    <message>
        <source>Annuler l&apos;erreur RMS à zéro.</source>
        <translation>Reset the RMS error to zero.</translation>
    </message>
    <message>
        <source>Etat système</source>
        <translation>System state</translation>
    </message>
    <message>
        <source> Axe Actif</source>
        <translation> Axis enabled</translation>
    </message>
    <message>
        <source> Moteur Actif</source>
        <translation> Motor enabled</translation>
    </message>
    <message>
        <source> Bcle de courant active</source>
        <translation> Current loop on</translation>
    </message>
    <message>
        <source> Bcle de position active</source>
        <translation> Position loop on</translation>
    </message>
    <message>
        <source> Bcle de trajectoire active</source>
        <translation> Trajectory loop on</translation>
    </message>
    <message>
        <source>Etat</source>
        <translation>State</translation>
    </message>
    <message>
        <source> Phasing</source>
        <translation> Phasing</translation>
    </message>
    <message>
        <source> Com. Moteur</source>
        <translation> Motor command</translation>
    </message>
    <message>
        <source> Courant</source>
        <translation> Current</translation>
    </message>
    <message>
        <source> PID</source>
        <translation> PID</translation>
    </message>
    <message>
        <source> Bcle curr. Err. (%)</source>
        <translation> Curr. loop err. (%)</translation>
    </message>
    <message>
        <source> Bcle curr. Icn. (%)</source>
        <translation> Curr. loop int. (%)</translation>
    </message>
    <message>
        <source> Bcle curr. Out (%)</source>
        <translation> Curr. loop out (%)</translation>
    </message>
    <message>
        <source>Phasing</source>
        <translation>Phasing</translation>
    </message>
    <message>
        <source> Angle de phase</source>
        <translation> Phase angle</translation>
    </message>
    <message>
        <source> Angle de phase (°)</source>
        <translation> Phase angle (°)</translation>
    </message>
    <message>
        <source>Appliquer</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Options avancés PID de position</source>
        <translation>Advanced position PID options</translation>
    </message>
    <message>
        <source>Activer le changement sur &quot;P&quot; avec la vitesse</source>
        <translation>Change &quot;P&quot; with the speed</translation>
    </message>
    <message>
        <source> P lorsque vitesse inférieur au seuil </source>
        <translation> P below the speed threshold </translation>
    </message>
    <message>
        <source>0 à 32 767</source>
        <translation>0 to 32 767</translation>
    </message>
    <message>
        <source> Seuil de vitesse (pas/sec)</source>
        <translation> Speed threshold (steps/sec)</translation>
    </message>
    <message>
        <source>Mémoriser</source>
        <translation>Store</translation>
    </message>
    <message>
        <source>Mémorise ces paramètres dans la base de registres</source>
        <translation>Stores these parameters in the settings</translation>
    </message>
    <message>
        <source>Etat controleur</source>
        <translation>Controller state</translation>
    </message>
    <message>
        <source>Evenements</source>
        <translation>Events</translation>
    </message>
    <message>
        <source>Moteur</source>
        <translation>Motor</translation>
    </message>
    <message>
        <source>Activité</source>
        <translation>Activity</translation>
    </message>
    <message>
        <source>Non</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Oui</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source> Temperature °C</source>
        <translation> Temperature °C</translation>
    </message>
    <message>
        <source> Tension Bus</source>
        <translation> Bus voltage</translation>
    </message>
    <message>
        <source>Vitesse max. de pointage (°/sec)</source>
        <translation>Max. slew speed (°/sec)</translation>
    </message>
    <message>
        <source>Accélération maximale (°/sec²)</source>
        <translation>Max. acceleration (°/sec²)</translation>
    </message>
    <message>
        <source>Récuperer</source>
        <translation>Recover</translation>
    </message>
    <message>
        <source>Recupère les valeurs courantes</source>
        <translation>Recovers the current values</translation>
    </message>
    <message>
        <source>Changement permanent et global</source>
        <translation>Permanent and global change</translation>
    </message>
    <message>
        <source>Boucle de courant</source>
        <translation>Current loop</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Classique</source>
        <translation>Classic</translation>
    </message>
    <message>
        <source>Orientation du champ de courant</source>
        <translation>Field-oriented control</translation>
    </message>
    <message>
        <source>Aucune</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Paramètres PI Courant</source>
        <translation>Current PI parameters</translation>
    </message>
    <message>
        <source> P</source>
        <translation> P</translation>
    </message>
    <message>
        <source>0 à 32767</source>
        <translation>0 to 32767</translation>
    </message>
    <message>
        <source> I</source>
        <translation> I</translation>
    </message>
    <message>
        <source> Limite sur I</source>
        <translation> I limit</translation>
    </message>
    <message>
        <source>Applique ces paramètres sur le contrôleur, ne mémorise  pas !</source>
        <translation>Applies these parameters to the controller, does not store them!</translation>
    </message>
    <message>
        <source>Boucle de position</source>
        <translation>Position loop</translation>
    </message>
    <message>
        <source>Paramètres PID trajectoire</source>
        <translation>Trajectory PID parameters</translation>
    </message>
    <message>
        <source>0 à 2 147 483 647</source>
        <translation>0 to 2 147 483 647</translation>
    </message>
    <message>
        <source> D</source>
        <translation> D</translation>
    </message>
    <message>
        <source> Dt</source>
        <translation> Dt</translation>
    </message>
    <message>
        <source> Kout (%)</source>
        <translation> Kout (%)</translation>
    </message>
    <message>
        <source>0 à 100%</source>
        <translation>0 to 100%</translation>
    </message>
    <message>
        <source> Vitesse (Kvf)</source>
        <translation> Speed (Kvf)</translation>
    </message>
    <message>
        <source> Accél. (Kaf)</source>
        <translation> Acc. (Kaf)</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Exporter</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Exporte tous les paramètres dans un fichier sur disque</source>
        <translation>Exports all parameters to a file on disk</translation>
    </message>
    <message>
        <source>Importer</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Importe les paramètres depuis un fichier sur disque</source>
        <translation>Imports the parameters from a file on disk</translation>
    </message>
    <message>
        <source>Plus &gt;&gt;</source>
        <translation>More &gt;&gt;</translation>
    </message>
    <message>
        <source>Valeur refusée (%1) : un entier de %2 à %3 est attendu, la valeur précédente est conservée.</source>
        <translation>Value refused (%1): a whole number from %2 to %3 is expected, the previous value is kept.</translation>
    </message>
    <message>
        <source>Valeur refusée (%1) : Kout va de 0 à 100 %, la valeur précédente est conservée.</source>
        <translation>Value refused (%1): Kout goes from 0 to 100 %, the previous value is kept.</translation>
    </message>
    <message>
        <source>Angle de phase non valide : %1</source>
        <translation>Invalid phase angle: %1</translation>
    </message>
    <message>
        <source>Vitesse (0.05 à 20 °/sec) ou accélération (0.1 à 5 °/sec²) non valide.</source>
        <translation>Invalid speed (0.05 to 20 °/sec) or acceleration (0.1 to 5 °/sec²).</translation>
    </message>
    <message>
        <source>Voulez vous continuer ? Appuyer sur le bouton &quot;appliquer&quot; ensuite pour rendre effectif ces paramètres !</source>
        <translation>Do you want to continue? Then press the &quot;apply&quot; button to make these parameters effective!</translation>
    </message>
    <message>
        <source>Le fichier %1 n&apos;a pas pu être écrit.</source>
        <translation>The file %1 could not be written.</translation>
    </message>
    <message>
        <source>Le fichier %1 n&apos;existe pas.</source>
        <translation>The file %1 does not exist.</translation>
    </message>
    <message>
        <source>Ce fichier ne correspond pas à l&apos;axe RA ou AZ, continuer ?</source>
        <translation>This file does not match the RA or AZ axis, continue?</translation>
    </message>
    <message>
        <source>Ce fichier ne correspond pas à l&apos;axe DEC ou ELV, continuer ?</source>
        <translation>This file does not match the DEC or ELV axis, continue?</translation>
    </message>
    <message>
        <source>Fichier de paramètres non valide, rien n&apos;a été changé : %1</source>
        <translation>Invalid parameter file, nothing was changed: %1</translation>
    </message>
    <message>
        <source>Voulez vous appliquer ces parametres sur le contrôleur ?</source>
        <translation>Do you want to apply these parameters to the controller?</translation>
    </message>
    <message>
        <source>Pas de bcle courant</source>
        <translation>No current loop</translation>
    </message>
    <message>
        <source>Temps (sec)</source>
        <translation>Time (sec)</translation>
    </message>
    <message>
        <source>Effectué !</source>
        <translation>Done!</translation>
    </message>
    <message>
        <source>En cours !</source>
        <translation>In progress!</translation>
    </message>
    <message>
        <source>Non Effectué !</source>
        <translation>Not done!</translation>
    </message>
    <message>
        <source>[Morvane S] Paramètres de monture vide</source>
        <translation>[Morvane S] Empty mount parameters</translation>
    </message>
    <message>
        <source>[Morvane S] Paramètres de monture moyennement chargée</source>
        <translation>[Morvane S] Medium-loaded mount parameters</translation>
    </message>
    <message>
        <source>[Morvane S] Paramètres de monture  chargée</source>
        <translation>[Morvane S] Loaded mount parameters</translation>
    </message>
    <message>
        <source> Mvt terminé</source>
        <translation> Motion complete</translation>
    </message>
    <message>
        <source> Débordement codeurs</source>
        <translation> Encoder wrap-around</translation>
    </message>
    <message>
        <source> Point d&apos;arrêt 1</source>
        <translation> Breakpoint 1</translation>
    </message>
    <message>
        <source> Index recu</source>
        <translation> Index received</translation>
    </message>
    <message>
        <source> Erreur de mouvement</source>
        <translation> Motion error</translation>
    </message>
    <message>
        <source> Limite positive</source>
        <translation> Positive limit</translation>
    </message>
    <message>
        <source> Limite négative</source>
        <translation> Negative limit</translation>
    </message>
    <message>
        <source> Erreur instruction</source>
        <translation> Instruction error</translation>
    </message>
    <message>
        <source> Axe desactivé (HW)</source>
        <translation> Axis disabled (HW)</translation>
    </message>
    <message>
        <source> Surtempérature</source>
        <translation> Over-temperature</translation>
    </message>
    <message>
        <source> Faute de tension VBUS</source>
        <translation> VBUS voltage fault</translation>
    </message>
    <message>
        <source> Erreur Commutation</source>
        <translation> Commutation error</translation>
    </message>
    <message>
        <source> SurCourant</source>
        <translation> Current foldback</translation>
    </message>
    <message>
        <source> Point d&apos;arrêt 2</source>
        <translation> Breakpoint 2</translation>
    </message>
    <message>
        <source> Sur courant</source>
        <translation> In foldback</translation>
    </message>
    <message>
        <source> Sur Temperature</source>
        <translation> Over temperature</translation>
    </message>
    <message>
        <source> En maintien</source>
        <translation> Holding</translation>
    </message>
    <message>
        <source> En sur voltage</source>
        <translation> Over-voltage</translation>
    </message>
    <message>
        <source> En sous voltage</source>
        <translation> Under-voltage</translation>
    </message>
    <message>
        <source> Dans la fenêtre de suivi</source>
        <translation> In tracking window</translation>
    </message>
    <message>
        <source> Mode trapézoidal</source>
        <translation> Trapezoidal profile</translation>
    </message>
    <message>
        <source> Mode vitesse</source>
        <translation> Velocity profile</translation>
    </message>
    <message>
        <source> Mode Scurve</source>
        <translation> S-curve profile</translation>
    </message>
    <message>
        <source> Axe établit</source>
        <translation> Axis settled</translation>
    </message>
    <message>
        <source> Boucle de position active</source>
        <translation> Position loop on</translation>
    </message>
    <message>
        <source> Capture de position</source>
        <translation> Position capture</translation>
    </message>
    <message>
        <source> En mouvement</source>
        <translation> In motion</translation>
    </message>
    <message>
        <source> Limite Positive</source>
        <translation> Positive limit</translation>
    </message>
</context>
<context>
    <name>zarvik::T_IONModule</name>
    <message>
        <source>Alpha</source>
        <translation>Alpha</translation>
    </message>
    <message>
        <source>Delta</source>
        <translation>Delta</translation>
    </message>
    <message>
        <source>Azimut</source>
        <translation>Azimuth</translation>
    </message>
    <message>
        <source>Elevation</source>
        <translation>Elevation</translation>
    </message>
    <message>
        <source>pas de réponse du système sur le port COM %1 !</source>
        <translation>no answer from the system on COM port %1!</translation>
    </message>
    <message>
        <source>Le port COM %1 ne peut être ouvert !</source>
        <translation>COM port %1 cannot be opened!</translation>
    </message>
    <message>
        <source>Erreur inconnue sur le port COM %1 !</source>
        <translation>Unknown error on COM port %1!</translation>
    </message>
    <message>
        <source>erreur de connexion (êtes vous sur que la monture est alimentée ?) -&gt; %1 !</source>
        <translation>connection error (are you sure the mount is powered?) -&gt; %1!</translation>
    </message>
    <message>
        <source>aprés établisement de la connexion TCP, le contrôleur ne répond pas à une simple requête !</source>
        <translation>once the TCP connection was made, the controller did not answer a simple request!</translation>
    </message>
    <message>
        <source>Ne peut mettre à jour le module ION (commandes &quot;buffered&quot;) !</source>
        <translation>Cannot update the ION module (buffered commands)!</translation>
    </message>
    <message>
        <source>le reset processeur a échoué !</source>
        <translation>the processor reset failed!</translation>
    </message>
    <message>
        <source>la lecture de la version du système a échoué !</source>
        <translation>reading the system version failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement du temps de cycle processeur PID a échoué !</source>
        <translation>setting the PID processor cycle time failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement de la fréquence du PWM de courant  a échoué !</source>
        <translation>setting the current PWM frequency failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement du type de moteur a échoué !</source>
        <translation>setting the motor type failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement du mode PWM du contrôleur a échoué !</source>
        <translation>setting the controller&apos;s PWM mode failed!</translation>
    </message>
    <message>
        <source>la désactivation du bit de défaut du moteur a échoué !</source>
        <translation>clearing the motor fault bit failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement du type d&apos;index de capture a échoué !</source>
        <translation>setting the capture index type failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement de l&apos;unité codeur a échoué !</source>
        <translation>setting the encoder unit failed!</translation>
    </message>
    <message>
        <source>la lecture du sens des signaux A/B du codeur a échoué !</source>
        <translation>reading the sense of the encoder&apos;s A/B signals failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement du sens des signaux A/B du codeur a échoué !</source>
        <translation>setting the sense of the encoder&apos;s A/B signals failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement du codeur comme incrémental a échoué !</source>
        <translation>setting the encoder as incremental failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement du ratio encodeur a échoué !</source>
        <translation>setting the encoder ratio failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement de l&apos;erreur maximum de tracking a échoué !</source>
        <translation>setting the maximum tracking error failed!</translation>
    </message>
    <message>
        <source>écriture du temps d&apos;établissement a échoué !</source>
        <translation>writing the settle time failed!</translation>
    </message>
    <message>
        <source>écriture de l&apos;erreur d&apos;établissement a échoué !</source>
        <translation>writing the settle window failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement du mode controle de boucle de courant a échoué !</source>
        <translation>setting the current loop control mode failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement des limites hautes de la tension VBUS a échoué !</source>
        <translation>setting the upper VBUS voltage limit failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement des limites basses de la tension VBUS a échoué !</source>
        <translation>setting the lower VBUS voltage limit failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement du courant max de maintien du courant a échoué !</source>
        <translation>setting the maximum holding current failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement de vitesse nulle en start/stop a échoué !</source>
        <translation>setting a zero start/stop velocity failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement du courant maximum autorisé a échoué !</source>
        <translation>setting the maximum allowed current failed!</translation>
    </message>
    <message>
        <source>l&apos;établissement d&apos;un courant de bias a échoué !</source>
        <translation>setting a bias current failed!</translation>
    </message>
    <message>
        <source>Erreur lors du &quot;SetEventAction&quot; !</source>
        <translation>Error in &quot;SetEventAction&quot;!</translation>
    </message>
    <message>
        <source>ne peut établir la vitesse !</source>
        <translation>cannot set the velocity!</translation>
    </message>
    <message>
        <source>ne peut lire la vitesse !</source>
        <translation>cannot read the velocity!</translation>
    </message>
    <message>
        <source>ne peut définir l&apos;accélération !</source>
        <translation>cannot set the acceleration!</translation>
    </message>
    <message>
        <source>ne peut définir la décélération !</source>
        <translation>cannot set the deceleration!</translation>
    </message>
    <message>
        <source>ne peut lire l&apos;accélération !</source>
        <translation>cannot read the acceleration!</translation>
    </message>
    <message>
        <source>ne peut lire la décéleration !</source>
        <translation>cannot read the deceleration!</translation>
    </message>
    <message>
        <source>ne peut activer la vitesse constante !</source>
        <translation>cannot switch to constant velocity!</translation>
    </message>
    <message>
        <source>ne peut activer le profil trapezoidal !</source>
        <translation>cannot switch to the trapezoidal profile!</translation>
    </message>
    <message>
        <source>ne peut definir la destination !</source>
        <translation>cannot set the destination!</translation>
    </message>
    <message>
        <source>impossible de fixer le mode de fin de mouvement !</source>
        <translation>cannot set the motion complete mode!</translation>
    </message>
    <message>
        <source>ne peut établir l&apos;état de commande contrôleur !</source>
        <translation>cannot set the controller&apos;s operating mode!</translation>
    </message>
    <message>
        <source>ne peut récuperer l&apos;état de commande contrôleur !</source>
        <translation>cannot read the controller&apos;s operating mode!</translation>
    </message>
    <message>
        <source>ne peut récuperer la position codeur !</source>
        <translation>cannot read the encoder position!</translation>
    </message>
    <message>
        <source>ne peut récuperer l&apos;erreur de position codeur !</source>
        <translation>cannot read the encoder position error!</translation>
    </message>
    <message>
        <source>ne peut récuperer la consigne de position codeur !</source>
        <translation>cannot read the commanded encoder position!</translation>
    </message>
    <message>
        <source>ne peut établir la valeur des codeurs !</source>
        <translation>cannot set the encoder value!</translation>
    </message>
    <message>
        <source>ne peut récuperer la vitesse en cours !</source>
        <translation>cannot read the current velocity!</translation>
    </message>
    <message>
        <source>ne peut lire la vitesse commandée !</source>
        <translation>cannot read the commanded velocity!</translation>
    </message>
    <message>
        <source>ne peut lire l&apos;accélération commandée !</source>
        <translation>cannot read the commanded acceleration!</translation>
    </message>
    <message>
        <source>ne peut récuperer l&apos;état d&apos;activité du controleur !</source>
        <translation>cannot read the controller&apos;s activity status!</translation>
    </message>
    <message>
        <source>ne peut lire le &quot;Status Event&quot; !</source>
        <translation>cannot read the &quot;Status Event&quot;!</translation>
    </message>
    <message>
        <source>ne peut reseter lire le &quot;Status Event&quot; !</source>
        <translation>cannot reset the &quot;Status Event&quot;!</translation>
    </message>
    <message>
        <source>ne peut lire le &quot;Status&quot; du contrôleur !</source>
        <translation>cannot read the controller&apos;s &quot;Status&quot;!</translation>
    </message>
    <message>
        <source>ne peut récuperer la valeur de VBUS !</source>
        <translation>cannot read the VBUS value!</translation>
    </message>
    <message>
        <source>ne peut récuperer la valeur de température !</source>
        <translation>cannot read the temperature!</translation>
    </message>
    <message>
        <source>ne peut récuperer le courant actuellement utilisé !</source>
        <translation>cannot read the current in use!</translation>
    </message>
    <message>
        <source>ne peut mettre à zéro l&apos;erreur de tracking codeur !</source>
        <translation>cannot clear the encoder tracking error!</translation>
    </message>
    <message>
        <source>ne peut mettre à jour cet axe !</source>
        <translation>cannot update this axis!</translation>
    </message>
    <message>
        <source>l&apos;action en cas d&apos;erreur de max de tracking a échoué !</source>
        <translation>setting the action on a maximum tracking error failed!</translation>
    </message>
    <message>
        <source>établir le mode de commutation sinusoidal !</source>
        <translation>set the sinusoidal commutation mode!</translation>
    </message>
    <message>
        <source>Ne peut établir les paramètres de la boucle de courant !</source>
        <translation>Cannot set the current loop parameters!</translation>
    </message>
    <message>
        <source>Ne peut établir les paramètres de la boucle de courant pour le phasing !</source>
        <translation>Cannot set the current loop parameters for the phasing!</translation>
    </message>
    <message>
        <source>Ne peut établir les paramètres de la boucle PID de trajectoire !</source>
        <translation>Cannot set the trajectory PID loop parameters!</translation>
    </message>
    <message>
        <source>Ne peut établir les paramètres de filtrage biquad !</source>
        <translation>Cannot set the biquad filter parameters!</translation>
    </message>
    <message>
        <source>ne peut établir le mode de commutation sinusoidal !</source>
        <translation>cannot set the sinusoidal commutation mode!</translation>
    </message>
    <message>
        <source>ne peut établir le nbre de pas par pôles !</source>
        <translation>cannot set the number of steps per pole!</translation>
    </message>
    <message>
        <source>ne peut établir le prescale !</source>
        <translation>cannot set the prescale!</translation>
    </message>
    <message>
        <source>ne peut desactiver la correction de phase à l&apos;aide de l&apos;index de référence!</source>
        <translation>cannot disable the phase correction by the reference index!</translation>
    </message>
    <message>
        <source>ne peut récuperer les information de boucle de courant actuellement utilisé !</source>
        <translation>cannot read the current loop values in use!</translation>
    </message>
    <message>
        <source>ne peut récuperer la valeur PID de status !</source>
        <translation>cannot read the PID status value!</translation>
    </message>
    <message>
        <source>ne peut établir le Jerk !</source>
        <translation>cannot set the jerk!</translation>
    </message>
    <message>
        <source>ne peut lire le gain de la boucle de position !</source>
        <translation>cannot read the position loop gain!</translation>
    </message>
    <message>
        <source>ne peut activer le mode algorithmique de phasing !</source>
        <translation>cannot switch on the algorithmic phasing mode!</translation>
    </message>
    <message>
        <source>ne peut établir le nbre de cycle pour le phasing !</source>
        <translation>cannot set the number of cycles for the phasing!</translation>
    </message>
    <message>
        <source>ne peut établir la puissance moteur !</source>
        <translation>cannot set the motor power!</translation>
    </message>
    <message>
        <source>ne peut mettre à jour l&apos;axe !</source>
        <translation>cannot update the axis!</translation>
    </message>
    <message>
        <source>ne peut démarrer le phasing !</source>
        <translation>cannot start the phasing!</translation>
    </message>
    <message>
        <source>ne peut mettre à 0 la commande de cet axe !</source>
        <translation>cannot set this axis&apos;s command to 0!</translation>
    </message>
    <message>
        <source>le phasing n&apos;a pas abouti !</source>
        <translation>the phasing did not complete!</translation>
    </message>
    <message>
        <source>ne peut récuperer la valeur d&apos;angle de phase !</source>
        <translation>cannot read the phase angle!</translation>
    </message>
    <message>
        <source>ne peut écrire la valeur d&apos;angle de phase !</source>
        <translation>cannot write the phase angle!</translation>
    </message>
    <message>
        <source>ne peut récuperer la valeur d&apos;offset de phase !</source>
        <translation>cannot read the phase offset!</translation>
    </message>
    <message>
        <source>impossible de lire l&apos;état des freins !</source>
        <translation>cannot read the state of the brakes!</translation>
    </message>
    <message>
        <source>ne peut récuperer la valeur codeur de référence !</source>
        <translation>cannot read the reference encoder value!</translation>
    </message>
    <message>
        <source>position absolue impossible, la résolution de l&apos;axe est nulle !</source>
        <translation>no absolute position: the axis&apos;s resolution is zero!</translation>
    </message>
    <message>
        <source>Slow/high speed change P error !</source>
        <translation>Slow/high speed change P error!</translation>
    </message>
    <message>
        <source>FATAL ERROR : NOT THE SAME PHASING PRESCALER !</source>
        <translation>FATAL ERROR: NOT THE SAME PHASING PRESCALER!</translation>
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
